/*
 * Builds a frameless, translucent message dialog whose outer layout holds one styled frame with
 * the caption, the wrapped, centred text and a row of three buttons between stretches.
 * setButtonCount then shows only the first buttons. Each button ends the modal loop with
 * modalResultOf its index. On every show the dialog shrinks to fit its contents and is centred on
 * the primary screen. On every resize a rounded mask is set to clip the corners. Captions, text
 * and the button count stay as set between uses, because nothing here resets them.
 */
#include "controls/MessageDialog.h"

#include "controls/DialogSkin.h"

#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The selectors match the object names given in the constructor; :default styles the first button,
// the only one made default.
const QString kSkin = QStringLiteral(R"(
#messageFrame {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @paper, stop:1 @paperEnd);
    border: 1px solid @line;
    border-radius: 10px;
}
#messageCaption {
    color: @accent;
    padding: 2px 2px 6px 2px;
    border-bottom: 1px solid @rule;
}
#messageText {
    color: @accent;
    padding: 14px 8px;
}
QPushButton {
    min-width: 88px;
    min-height: 30px;
    padding: 0 16px;
    border-radius: 6px;
    border: 1px solid @accent;
    background: @white;
    color: @accent;
    font-weight: bold;
}
QPushButton:hover { background: @tint; }
QPushButton:pressed { background: @tintPressed; }
QPushButton:default {
    background: @accent;
    color: @white;
}
QPushButton:default:hover { background: @accentHover; }
QPushButton:focus { outline: none; }
)");

// One caption for each of the MaxButtons buttons, in order.
const char* const kDefaultCaptions[MessageDialog::MaxButtons] = {"OK", "Cancelar", "Cancel"};

QFont pixelFont(const QString& family, int pixels, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

MessageDialog::MessageDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgMensaje"));
    setWindowTitle(QStringLiteral("Atención"));
    setWindowIcon(QIcon());
    setModal(true);
    // With the background translucent, only the frame's rounded gradient is painted and the
    // dialog's corners stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(DialogSkin::styleSheet(kSkin));

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("messageFrame"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    // The caption copies the title once, at construction; a later setWindowTitle does not change
    // the label.
    m_caption = new QLabel(windowTitle(), frame);
    m_caption->setObjectName(QStringLiteral("messageCaption"));
    m_caption->setFont(pixelFont(QStringLiteral("Tahoma"), 11, true));

    m_text = new QLabel(frame);
    m_text->setObjectName(QStringLiteral("messageText"));
    m_text->setFont(pixelFont(QStringLiteral("Arial"), 15, false));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    // Long text wraps within 320 to 560 pixels of width instead of widening the dialog.
    m_text->setMinimumWidth(320);
    m_text->setMaximumWidth(560);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    for (int i = 0; i < MaxButtons; ++i) {
        auto* button = new QPushButton(QString::fromUtf8(kDefaultCaptions[i]), frame);
        button->setCursor(Qt::PointingHandCursor);
        // Without auto-default, the button with the focus does not become the default, so Enter
        // keeps pressing the first button.
        button->setAutoDefault(false);
        // Index 0 gives ResultFirst and indexes 1 and 2 both give ResultSecond; Escape rejects
        // with 0.
        connect(button, &QPushButton::clicked, this, [this, i] { done(modalResultOf(i)); });
        buttons->addWidget(button);
        m_buttons << button;
    }
    buttons->addStretch();
    m_buttons.first()->setDefault(true);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 10, 16, 16);
    layout->addWidget(m_caption);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);

    setButtonCount(1);
}

int MessageDialog::modalResultOf(int index)
{
    // Any index but 0, negatives included, maps to ResultSecond.
    return index == 0 ? ResultFirst : ResultSecond;
}

void MessageDialog::setButtonCount(int count)
{
    // Example: a count of 0 shows one button and a count of 5 shows three. Hidden buttons keep
    // their captions.
    m_buttonCount = std::clamp(count, 1, MaxButtons);
    for (int i = 0; i < MaxButtons; ++i)
        m_buttons[i]->setVisible(i < m_buttonCount);
}

QString MessageDialog::buttonCaption(int index) const
{
    // An index out of range gives an empty string here and is ignored by the setter.
    return index >= 0 && index < MaxButtons ? m_buttons[index]->text() : QString();
}

void MessageDialog::setButtonCaption(int index, const QString& caption)
{
    if (index >= 0 && index < MaxButtons)
        m_buttons[index]->setText(caption);
}

QString MessageDialog::text() const
{
    return m_text->text();
}

void MessageDialog::setText(const QString& text)
{
    m_text->setText(text);
}

QPushButton* MessageDialog::button(int index) const
{
    return index >= 0 && index < MaxButtons ? m_buttons[index] : nullptr;
}

void MessageDialog::showMessage(const QString& text, const QString& button)
{
    setButtonCount(1);
    // The count stays at 1 after the notice, for any later use of the dialog.
    setButtonCaption(0, button);
    setText(text);
    execute();
}

int MessageDialog::execute()
{
    return exec();
}

void MessageDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Without a compositing manager the see-through corners would be drawn
    // black: the mask leaves them out.
    QPainterPath outline;
    // The radius of 10 matches the frame's border-radius in the skin.
    outline.addRoundedRect(QRectF(rect()), 10, 10);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void MessageDialog::showEvent(QShowEvent* event)
{
    // The size is fitted to the current text before centring, because centring uses the frame's
    // size.
    adjustSize();
    centreOnScreen();
    QDialog::showEvent(event);
}

void MessageDialog::centreOnScreen()
{
    // Always the primary screen, whatever the parent's screen is.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect area = frameGeometry();
    area.moveCenter(screen->geometry().center());
    move(area.topLeft());
}
