#include "screens/DlgGestorPedidos.h"

#include "controls/DialogSkin.h"
#include "controls/ErrorBox.h"
#include "controls/MessageDialog.h"
#include "controls/TouchScrolling.h"
#include "core/CorvanaError.h"
#include "core/Globals.h"
#include "core/Logging.h"
#include "data/DataSetModel.h"
#include "data/DataSetSelectionLink.h"
#include "data/DmDatos.h"
#include "data/Signature.h"
#include "data/SqlDataSet.h"
#include "forward/Forwarder.h"
#include "screens/ForwardPanel.h"
#include "visit/Visit.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

QString skin()
{
    return DialogSkin::tableRules() + DialogSkin::filledButtonRules(QStringLiteral("QPushButton")) +
           DialogSkin::styleSheet(QStringLiteral(R"(
* { font-family: "Arial"; }
TdlgGestorPedidos {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @paper, stop:1 @paperEnd);
    border: 1px solid @accent;
}
#dlgTitulo {
    color: @accent;
    font-size: 18px;
    font-weight: bold;
}
QTableView {
    border-radius: 4px;
    font-size: 12px;
}
QHeaderView::section {
    font-size: 11px;
    padding: 3px 3px;
}
#imgFIrma {
    background: @white;
    border: 1px solid @line;
    border-radius: 4px;
}
QPushButton {
    font-size: 11px;
    padding: 0 1px;
}
#pnlProcesando {
    background: @white;
    border: 1px solid @accent;
    border-radius: 10px;
}
#pnlProcesandoTitulo {
    color: @accent;
    font-weight: bold;
    border-bottom: 1px solid @rule;
}
#Label1, #lblProgreso, #lblSinCorreo { color: @accent; }
#lblPendientes, #lblContacto { color: @ink; }
)"));
}

// Shows a yes/no column as "Sí" or "No"; a column never set reads "No" too,
// since such an order is pending.
class YesNoDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        const QString text = QStyledItemDelegate::displayText(value, locale);
        return text.isEmpty() ? QStringLiteral("No") : text;
    }
};

struct Column
{
    const char* field;
    int width;
};

QTableView* makeGrid(QWidget* parent, DataSetModel* model, std::initializer_list<Column> columns,
                     const QRect& place)
{
    auto* grid = new QTableView(parent);
    grid->setGeometry(place);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    EnableTouchScrolling(grid);
    if (!model)
        return grid;
    QStringList fields;
    for (const Column& column : columns)
        fields.append(QString::fromLatin1(column.field));
    model->setFields(fields);
    grid->setModel(model);
    int index = 0;
    for (const Column& column : columns)
        grid->setColumnWidth(index++, column.width);
    new DataSetSelectionLink(model, grid->selectionModel(), grid);
    return grid;
}

} // namespace

TdlgGestorPedidos::TdlgGestorPedidos(MessageDialog& dlgMensaje, Visit& visit, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
    , m_dlgMensaje(dlgMensaje)
    , m_visit(visit)
{
    setObjectName(QStringLiteral("dlgGestorPedidos"));
    setWindowTitle(QStringLiteral("Gestor de solicitudes a Información Médica"));
    setFixedSize(893, 522);
    setModal(true);
    setAttribute(Qt::WA_StyledBackground);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);
    setStyleSheet(skin());

    auto* titulo = new QLabel(windowTitle(), this);
    titulo->setObjectName(QStringLiteral("dlgTitulo"));
    titulo->setGeometry(8, 16, 873, 32);

    if (dmDatos) {
        m_usuariosModel = new DataSetModel(dmDatos->dbUsuarios(), this);
        m_pedidosModel = new DataSetModel(dmDatos->dbPedidos(), this);
    }
    m_suiDBGrid1 = makeGrid(this, m_usuariosModel,
                            {{"Apellido1", 116},
                             {"Apellido2", 100},
                             {"Nombre", 100},
                             {"Email", 200},
                             {"especialidad", 150},
                             {"Provincia", 150}},
                            QRect(8, 64, 873, 209));
    m_suiDBGrid1->setObjectName(QStringLiteral("suiDBGrid1"));
    m_suiDBGrid1->setAccessibleName(QStringLiteral("Médicos registrados"));
    m_suiDBGrid2 = makeGrid(this, m_pedidosModel, {{"Fecha", 70}, {"Enviado", 46}, {"Pedido", 320}},
                            QRect(8, 280, 473, 145));
    m_suiDBGrid2->setObjectName(QStringLiteral("suiDBGrid2"));
    m_suiDBGrid2->setAccessibleName(QStringLiteral("Pedidos del médico"));
    m_suiDBGrid2->setItemDelegateForColumn(1, new YesNoDelegate(m_suiDBGrid2));

    m_imgFIrma = new QLabel(this);
    m_imgFIrma->setObjectName(QStringLiteral("imgFIrma"));
    m_imgFIrma->setGeometry(488, 281, 385, 144);
    m_imgFIrma->setAlignment(Qt::AlignCenter);
    m_imgFIrma->setAccessibleName(QStringLiteral("Firma del médico"));

    m_suiButton1 = new QPushButton(QStringLiteral("Procesar envíos pendientes"), this);
    m_suiButton1->setObjectName(QStringLiteral("suiButton1"));
    m_suiButton1->setGeometry(712, 432, 161, 41);
    m_suiButton1->setCursor(Qt::PointingHandCursor);
    m_suiButton1->setAutoDefault(false);
    connect(m_suiButton1, &QPushButton::clicked, this, &TdlgGestorPedidos::suiButton1Click);
    if (Forwarder* forwarder = visit.forwarder()) {
        // The server mails what this kiosk forwards; mailing here too would
        // send it twice.
        m_suiButton1->hide();
        m_pnlReenvio = new ForwardPanel(*forwarder, this);
        m_pnlReenvio->setGeometry(8, 432, 873, 82);
    }

    m_pnlProcesando = new QFrame(this);
    m_pnlProcesando->setObjectName(QStringLiteral("pnlProcesando"));
    m_pnlProcesando->setGeometry(296, 192, 297, 113);
    auto* caption = new QLabel(QStringLiteral("Procesando..."), m_pnlProcesando);
    caption->setObjectName(QStringLiteral("pnlProcesandoTitulo"));
    caption->setGeometry(16, 6, 265, 24);
    auto* label1 = new QLabel(QStringLiteral("Enviando peticiones a través de e-mail. \n"
                                             "Este proceso puede tardar varios minutos."),
                              m_pnlProcesando);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(16, 34, 257, 65);
    label1->setWordWrap(true);
    label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblProgreso = new QLabel(m_pnlProcesando);
    m_lblProgreso->setObjectName(QStringLiteral("lblProgreso"));
    m_lblProgreso->setGeometry(16, 80, 257, 22);
    m_pnlProcesando->hide();

    if (dmDatos) {
        SqlDataSet* usuarios = dmDatos->dbUsuarios();
        connect(usuarios, &SqlDataSet::currentRowChanged, this, &TdlgGestorPedidos::dbIDChange);
        connect(usuarios, &SqlDataSet::resetDone, this, &TdlgGestorPedidos::dbIDChange);
        connect(usuarios, &SqlDataSet::rowChanged, this, [this, usuarios](int row) {
            if (row == usuarios->currentRow())
                dbIDChange();
        });
    }
    FormCreate();
}

TdlgGestorPedidos::~TdlgGestorPedidos() = default;

void TdlgGestorPedidos::FormCreate()
{
    // The dialog still opens when the physicians cannot be read.
    ErrorBox::guard([] {
        if (!dmDatos)
            throw CorvanaError(QStringLiteral("La base de datos no está abierta."));
        dmDatos->dbUsuarios()->close();
        dmDatos->dbUsuarios()->open();
        // The list is read now, so that a failure shows here and leaves it closed.
        try {
            dmDatos->dbUsuarios()->recordCount();
        } catch (...) {
            dmDatos->dbUsuarios()->close();
            throw;
        }
    });
    dbIDChange();
}

void TdlgGestorPedidos::dbIDChange()
{
    std::optional<QImage> firma;
    if (dmDatos && dmDatos->dbUsuarios()->isOpen()) {
        // A damaged signature must not keep the operator from the orders.
        try {
            firma = ReadSignature(dmDatos->dbUsuarios()->value(QStringLiteral("Firma")));
        } catch (const CorvanaError& error) {
            qCWarning(lcScreens).noquote()
                << "Signature of physician"
                << dmDatos->dbUsuarios()->value(QStringLiteral("IdUsuario")).toString()
                << "not shown:" << error.message();
        }
    }
    if (!firma || firma->isNull()) {
        m_imgFIrma->clear();
        return;
    }
    m_imgFIrma->setPixmap(QPixmap::fromImage(
        firma->scaled(m_imgFIrma->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TdlgGestorPedidos::suiButton1Click()
{
    if (m_processing || m_pnlReenvio)
        return;
    ErrorBox::guard([this] { ProcessPendingRequests(); });
}

void TdlgGestorPedidos::ProcessPendingRequests()
{
    if (!dmDatos)
        throw CorvanaError(QStringLiteral("La base de datos no está abierta."));
    setBusy(true);
    const auto done = qScopeGuard([this] { setBusy(false); });

    const QString summary = m_visit.dispatch(
        *dmDatos,
        [this](int current, int total) {
            m_lblProgreso->setText(QStringLiteral("Médico %1 de %2").arg(current).arg(total));
        },
        m_responseTimeoutMs);
    // What could not go stays pending; the operator is told what and why.
    m_dlgMensaje.showMessage(summary, QStringLiteral("Aceptar"));
}

void TdlgGestorPedidos::setBusy(bool busy)
{
    m_processing = busy;
    // The walk moves the data sets itself; the operator must not meanwhile.
    m_suiDBGrid1->setEnabled(!busy);
    m_suiDBGrid2->setEnabled(!busy);
    m_suiButton1->setEnabled(!busy);
    m_lblProgreso->clear();
    m_pnlProcesando->setVisible(busy);
    if (busy)
        m_pnlProcesando->raise();
}

void TdlgGestorPedidos::reject()
{
    // Closing during the walk would pull the data sets from under it.
    if (!m_processing)
        QDialog::reject();
}

void TdlgGestorPedidos::closeEvent(QCloseEvent* event)
{
    if (m_processing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TdlgGestorPedidos::showEvent(QShowEvent* event)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = frameGeometry();
        area.moveCenter(screen->geometry().center());
        move(area.topLeft());
    }
    QDialog::showEvent(event);
}
