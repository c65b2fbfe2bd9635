/*
 * Builds the operator's code dialog: a frameless frame skinned through DialogSkin holds a caption,
 * an instruction, a warning label with reserved room and a row with the field and both buttons.
 * Each press of "Aceptar" hands the typed code to the OperatorGate. An accepted code closes the
 * dialog accepted. Any other verdict leaves it open with the reason in lblAviso and emits refused.
 * "Cancelar" rejects without asking the gate.
 */
#include "screens/OperatorCodeDialog.h"

#include "controls/DialogSkin.h"
#include "operator/OperatorGate.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

const QString OperatorCodeDialog::kCaption = QStringLiteral("Código del operador");
const QString OperatorCodeDialog::kWrongCode = QStringLiteral("Código incorrecto.");
// The %1 takes the seconds from the gate's pauseLeft in btnAceptarClick.
const QString OperatorCodeDialog::kPaused =
    QStringLiteral("Demasiados códigos incorrectos. Espere %1 segundos y vuelva a intentarlo.");

namespace {

// Passed through DialogSkin::styleSheet before use; its selectors match the object names set in
// the constructor, so renaming a widget drops its look.
const QString kSkin = QStringLiteral(R"(
#operatorFrame {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @paper, stop:1 @paperEnd);
    border: 1px solid @line;
}
#operatorCaption {
    color: @accent;
    font-weight: bold;
    font-size: 18px;
    padding: 2px 2px 6px 2px;
    border-bottom: 1px solid @rule;
}
#operatorText { color: @ink; font-size: 16px; }
#lblAviso { color: #C8423A; font-size: 16px; }
#edtCodigo {
    border: 1px solid @accent;
    border-radius: 4px;
    padding: 4px 8px;
    font-size: 22px;
    background: @white;
    color: @ink;
}
#btnCancelar {
    border-radius: 6px;
    border: 1px solid @accent;
    background: @white;
    color: @accent;
    font-weight: bold;
}
#btnCancelar:hover { background: @tint; }
#btnCancelar:pressed { background: @tintPressed; }
#btnAceptar, #btnCancelar {
    min-width: 110px;
    min-height: 44px;
    padding: 0 16px;
    font-size: 16px;
}
)");

// Sized in pixels, not points, so the text keeps its height in pixels whatever the screen's
// density.
QFont pixelFont(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

} // namespace

OperatorCodeDialog::OperatorCodeDialog(OperatorGate& gate, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_gate(&gate)
    , m_edtCodigo(new QLineEdit(this))
    , m_lblAviso(new QLabel(this))
    , m_btnAceptar(new QPushButton(QStringLiteral("Aceptar"), this))
    , m_btnCancelar(new QPushButton(QStringLiteral("Cancelar"), this))
{
    setObjectName(QStringLiteral("dlgCodigoOperador"));
    setWindowTitle(kCaption);
    setModal(true);
    setFont(pixelFont(15));
    setStyleSheet(DialogSkin::styleSheet(kSkin) +
                  DialogSkin::filledButtonRules(QStringLiteral("#btnAceptar")));

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("operatorFrame"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    auto* caption = new QLabel(kCaption, frame);
    caption->setObjectName(QStringLiteral("operatorCaption"));
    auto* text =
        new QLabel(QStringLiteral("Escriba el código del operador para continuar."), frame);
    text->setObjectName(QStringLiteral("operatorText"));
    text->setWordWrap(true);

    m_edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    m_edtCodigo->setAccessibleName(kCaption);
    m_edtCodigo->setEchoMode(QLineEdit::Password);
    // Besides hiding the echo, these hints ask an input method not to capitalise, predict or
    // remember the code.
    m_edtCodigo->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                     Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_edtCodigo->setMinimumSize(300, 44);

    // Room kept for the reason of a refusal, so that the dialog keeps its place.
    m_lblAviso->setObjectName(QStringLiteral("lblAviso"));
    m_lblAviso->setWordWrap(true);
    // Two lines in the 16-pixel font of lblAviso's rule: kPaused wraps onto a second line without
    // the dialog growing.
    m_lblAviso->setMinimumHeight(2 * QFontMetrics(pixelFont(16)).lineSpacing());

    m_btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    m_btnAceptar->setDefault(true);
    // Enter in the field presses "Aceptar"; no button becomes the default by taking focus.
    m_btnAceptar->setAutoDefault(false);
    m_btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    m_btnCancelar->setAutoDefault(false);
    for (QPushButton* button : {m_btnAceptar, m_btnCancelar}) {
        button->setCursor(Qt::PointingHandCursor);
        // Tapping a button never takes the focus from the code field.
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_btnAceptar, &QPushButton::clicked, this, &OperatorCodeDialog::btnAceptarClick);
    // Cancelling never reaches the gate, so it adds no wrong code.
    connect(m_btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // The buttons beside the field: the on-screen keyboard, which leaves the
    // field in sight, leaves them too.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(m_edtCodigo, 1);
    buttons->addWidget(m_btnCancelar);
    buttons->addWidget(m_btnAceptar);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 12, 18, 18);
    layout->setSpacing(10);
    layout->addWidget(caption);
    layout->addWidget(text);
    layout->addWidget(m_lblAviso);
    layout->addLayout(buttons);
    m_edtCodigo->setFocus();
}

void OperatorCodeDialog::showEvent(QShowEvent* event)
{
    // The size is settled first so that frameGeometry below is centred at its final size.
    adjustSize();
    // Centred on the screen, as the program's message dialog.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = frameGeometry();
        area.moveCenter(screen->geometry().center());
        move(area.topLeft());
    }
    QDialog::showEvent(event);
    // The focus is set again after the base showEvent, as the dialog may be shown more than once.
    m_edtCodigo->setFocus(Qt::OtherFocusReason);
}

void OperatorCodeDialog::btnAceptarClick()
{
    // The gate is held by QPointer: once it is freed the dialog closes rejected, which
    // AskOperatorCode reads as Refused.
    if (!m_gate)
        return reject();
    const QString code = m_edtCodigo->text();
    // The typed code goes at once, whatever the answer.
    m_edtCodigo->clear();
    const CodeVerdict verdict = m_gate->check(code);
    if (verdict == CodeVerdict::Accepted) {
        accept();
        return;
    }
    const int pause = m_gate->pauseLeft();
    // A pause outranks a plain wrong code: pauseLeft 30 shows "Espere 30 segundos"; 0 shows
    // kWrongCode.
    const QString reason = pause > 0 ? kPaused.arg(pause) : kWrongCode;
    m_lblAviso->setText(reason);
    m_edtCodigo->setFocus(Qt::OtherFocusReason);
    emit refused(reason);
}
