#include "screens/FrmCogerUsuario.h"

#include "controls/DialogSkin.h"
#include "controls/ErrorBox.h"
#include "controls/TouchScrolling.h"
#include "core/Globals.h"
#include "core/Logging.h"
#include "data/DataSetModel.h"
#include "data/DataSetSelectionLink.h"
#include "data/DmDatos.h"
#include "data/SqlDataSet.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

namespace {

constexpr int kClientWidth = 952;
constexpr int kClientHeight = 330;
constexpr int kTitleHeight = 30;

const QString kCaption = QStringLiteral("Seleccionar de la base de datos");

QString skin()
{
    return DialogSkin::tableRules() + DialogSkin::filledButtonRules(QStringLiteral("#btnElegir")) +
           DialogSkin::styleSheet(QStringLiteral(R"(
TfrmCogerUsuario {
    background: @paperEnd;
    border: 1px solid @accent;
}
#frmElegirUsuario {
    background: @accent;
}
#frmElegirUsuarioCaption {
    color: @white;
    font-weight: bold;
}
#frmElegirUsuarioClose {
    color: @white;
    background: transparent;
    border: none;
    font-size: 18px;
    font-weight: bold;
}
#frmElegirUsuarioClose:hover { background: #C8423A; }
#Label1 { color: @ink; }
QHeaderView::section { padding: 2px 4px; }
)"));
}

} // namespace

const QList<QPair<QString, int>>& TfrmCogerUsuario::Columns()
{
    static const QList<QPair<QString, int>> columns = {
        {QStringLiteral("Apellido1"), 100},    {QStringLiteral("Apellido2"), 117},
        {QStringLiteral("Nombre"), 121},       {QStringLiteral("Email"), 165},
        {QStringLiteral("especialidad"), 225}, {QStringLiteral("Provincia"), 143}};
    return columns;
}

TfrmCogerUsuario::TfrmCogerUsuario(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_lista(new QTableView(this))
    , m_label(new QLabel(this))
    , m_btnElegir(new QPushButton(QStringLiteral("Elegir"), this))
    , m_btnCerrar(new QPushButton(QStringLiteral("×"), this))
{
    setObjectName(QStringLiteral("frmCogerUsuario"));
    setWindowTitle(kCaption);
    setModal(true);
    setAttribute(Qt::WA_StyledBackground);
    // The font goes first: the style sheet keeps the font it finds.
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    setFont(font);
    setStyleSheet(skin());
    setFixedSize(kClientWidth, kTitleHeight + kClientHeight);

    // The skinned frame's title bar offers only the close button.
    auto* title = new QWidget(this);
    title->setObjectName(QStringLiteral("frmElegirUsuario"));
    title->setAttribute(Qt::WA_StyledBackground);
    title->setGeometry(0, 0, kClientWidth, kTitleHeight);
    auto* caption = new QLabel(kCaption, title);
    caption->setObjectName(QStringLiteral("frmElegirUsuarioCaption"));
    caption->setGeometry(10, 0, kClientWidth - 60, kTitleHeight);
    m_btnCerrar->setParent(title);
    m_btnCerrar->setObjectName(QStringLiteral("frmElegirUsuarioClose"));
    m_btnCerrar->setGeometry(kClientWidth - 40, 0, 40, kTitleHeight);
    m_btnCerrar->setFocusPolicy(Qt::NoFocus);
    m_btnCerrar->setCursor(Qt::PointingHandCursor);
    m_btnCerrar->setAccessibleName(QStringLiteral("Cerrar"));
    connect(m_btnCerrar, &QPushButton::clicked, this, &QDialog::reject);

    auto place = [](QWidget* widget, int x, int y, int width, int height) {
        widget->setGeometry(x, kTitleHeight + y, width, height);
    };

    m_lista->setObjectName(QStringLiteral("lista"));
    place(m_lista, 5, 55, 944, 209);
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lista->setAlternatingRowColors(true);
    m_lista->verticalHeader()->hide();
    m_lista->verticalHeader()->setDefaultSectionSize(20);
    m_lista->horizontalHeader()->setHighlightSections(false);
    m_lista->setWordWrap(false);
    m_lista->setAccessibleName(QStringLiteral("Usuarios registrados"));
    EnableTouchScrolling(m_lista);
    connect(m_lista, &QTableView::clicked, this, &TfrmCogerUsuario::listaCellClick);

    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setText(QStringLiteral("Seleccione el usuario de la lista y pulse el botón Elegir. "
                                    "Pulse en el icono de cerrar para cancelar"));
    place(m_label, 16, 280, 562, 16);

    m_btnElegir->setObjectName(QStringLiteral("btnElegir"));
    place(m_btnElegir, 792, 272, 144, 27);
    m_btnElegir->setDefault(true);
    m_btnElegir->setEnabled(true);
    m_btnElegir->setCursor(Qt::PointingHandCursor);
    connect(m_btnElegir, &QPushButton::clicked, this, &TfrmCogerUsuario::btnElegirClick);

    if (!dmDatos) {
        qCWarning(lcScreens) << "the user picker has no database module";
        return;
    }
    // Every physician registered so far, on any kiosk; the current one stays
    // current.
    ErrorBox::guard([] {
        SqlDataSet* users = dmDatos->dbUsuarios();
        const QString key = QStringLiteral("IdUsuario");
        const QVariant current =
            users->isOpen() && users->recordCount() > 0 ? users->value(key) : QVariant();
        users->open();
        if (!current.isNull())
            users->locate(key, current);
    });
    DataSetModel* model = dmDatos->dsUsuarios();
    m_lista->setModel(model);
    // The shared model shows every field: keep the picker's columns, in order.
    QHeaderView* header = m_lista->horizontalHeader();
    QList<bool> wanted(model->columnCount(), false);
    int visual = 0;
    for (const auto& [name, width] : Columns()) {
        for (int section = 0; section < model->columnCount(); ++section) {
            const QString heading = model->headerData(section, Qt::Horizontal).toString();
            if (heading.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            wanted[section] = true;
            header->moveSection(header->visualIndex(section), visual++);
            m_lista->setColumnWidth(section, width);
            break;
        }
    }
    for (int section = 0; section < model->columnCount(); ++section)
        m_lista->setColumnHidden(section, !wanted[section]);
    m_link = new DataSetSelectionLink(model, m_lista->selectionModel(), this);
    m_lista->setFocus();
}

void TfrmCogerUsuario::listaCellClick()
{
    m_btnElegir->setEnabled(true);
}

void TfrmCogerUsuario::btnElegirClick()
{
    accept();
}

int PickUser(QWidget* owner)
{
    TfrmCogerUsuario dialog(owner);
    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = dialog.frameGeometry();
        area.moveCenter(screen->geometry().center());
        dialog.move(area.topLeft());
    }
    int result = -1;
    if (dialog.exec() == QDialog::Accepted && dmDatos) {
        const SqlDataSet* users = dmDatos->dbUsuarios();
        if (users->isOpen() && users->recordCount() > 0 && users->recNo() > 0)
            result = users->recNo();
    }
    qCInfo(lcScreens) << "user picker returned" << result;
    return result;
}
