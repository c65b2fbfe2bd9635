#include "data/DlgGestorPedidos.h"

#include "data/DataSetDispatchSource.h"
#include "data/DmDatos.h"
#include "data/RequestDispatcher.h"
#include "data/Signature.h"
#include "platform/CorvanaError.h"
#include "platform/DataSetModel.h"
#include "platform/DataSetSelectionLink.h"
#include "platform/ErrorBox.h"
#include "platform/Logging.h"
#include "platform/MessageDialog.h"
#include "platform/PathResolver.h"
#include "platform/SqlDataSet.h"
#include "shell/Globals.h"
#include "shell/Principal.h"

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

const QString kSkin = QStringLiteral(R"(
* { font-family: "Arial"; }
TdlgGestorPedidos {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 #F2F5FB);
    border: 1px solid #4064A2;
}
#dlgTitulo {
    color: #4064A2;
    font-size: 18px;
    font-weight: bold;
}
QTableView {
    background: #FFFFFF;
    alternate-background-color: #F5F8FD;
    border: 1px solid #B8C6E0;
    border-radius: 4px;
    color: #27344F;
    font-size: 12px;
    gridline-color: #E3E9F4;
    selection-background-color: #4064A2;
    selection-color: #FFFFFF;
}
QTableView:disabled { color: #27344F; }
QHeaderView::section {
    background: #E8EEF8;
    color: #4064A2;
    font-size: 11px;
    font-weight: bold;
    border: none;
    border-right: 1px solid #D3DDF0;
    border-bottom: 1px solid #B8C6E0;
    padding: 3px 3px;
}
#imgFIrma {
    background: #FFFFFF;
    border: 1px solid #B8C6E0;
    border-radius: 4px;
}
QPushButton {
    border-radius: 6px;
    border: 1px solid #4064A2;
    background: #4064A2;
    color: #FFFFFF;
    font-size: 11px;
    font-weight: bold;
    padding: 0 1px;
}
QPushButton:hover { background: #4F75B6; }
QPushButton:pressed { background: #34558C; }
QPushButton:disabled { background: #A9B8D4; border-color: #A9B8D4; }
QPushButton:focus { outline: none; }
#pnlProcesando {
    background: #FFFFFF;
    border: 1px solid #4064A2;
    border-radius: 10px;
}
#pnlProcesandoTitulo {
    color: #4064A2;
    font-weight: bold;
    border-bottom: 1px solid #DCE3F0;
}
#Label1, #lblProgreso { color: #4064A2; }
)");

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

// The sending date as a Spanish short date, which fits the narrow column.
class DateDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        const QDateTime when = value.toDateTime();
        if (!when.isValid())
            return QStyledItemDelegate::displayText(value, locale);
        return when.toString(QStringLiteral("dd/MM/yy"));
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

TdlgGestorPedidos::TdlgGestorPedidos(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("dlgGestorPedidos"));
    setWindowTitle(QStringLiteral("Gestor de solicitudes a Información Médica"));
    setFixedSize(893, 522);
    setModal(true);
    setAttribute(Qt::WA_StyledBackground);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);
    setStyleSheet(kSkin);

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
    m_suiDBGrid2 = makeGrid(this, m_pedidosModel, {{"Fecha", 70}, {"Enviado", 46}, {"Pedido", 320}},
                            QRect(8, 280, 473, 145));
    m_suiDBGrid2->setObjectName(QStringLiteral("suiDBGrid2"));
    m_suiDBGrid2->setItemDelegateForColumn(0, new DateDelegate(m_suiDBGrid2));
    m_suiDBGrid2->setItemDelegateForColumn(1, new YesNoDelegate(m_suiDBGrid2));

    m_imgFIrma = new QLabel(this);
    m_imgFIrma->setObjectName(QStringLiteral("imgFIrma"));
    m_imgFIrma->setGeometry(488, 281, 385, 144);
    m_imgFIrma->setAlignment(Qt::AlignCenter);

    m_suiButton1 = new QPushButton(QStringLiteral("Procesar envíos pendientes"), this);
    m_suiButton1->setObjectName(QStringLiteral("suiButton1"));
    m_suiButton1->setGeometry(712, 432, 161, 41);
    m_suiButton1->setCursor(Qt::PointingHandCursor);
    m_suiButton1->setAutoDefault(false);
    connect(m_suiButton1, &QPushButton::clicked, this, &TdlgGestorPedidos::suiButton1Click);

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
    try {
        if (!dmDatos)
            throw CorvanaError(QStringLiteral("La base de datos no está abierta."));
        dmDatos->dbUsuarios()->close();
        dmDatos->dbUsuarios()->open();
    } catch (const CorvanaError& error) {
        ErrorBox::show(error.message());
    }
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
            qCWarning(lcData).noquote()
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
    if (m_processing)
        return;
    try {
        ProcessPendingRequests();
    } catch (const CorvanaError& error) {
        ErrorBox::show(error.message());
    }
}

void TdlgGestorPedidos::ProcessPendingRequests()
{
    if (!dmDatos)
        throw CorvanaError(QStringLiteral("La base de datos no está abierta."));
    setBusy(true);
    const auto done = qScopeGuard([this] { setBusy(false); });

    TDataSetDispatchSource source(*dmDatos->dbUsuarios(), *dmDatos->dbPedidos());
    TRequestDispatcher dispatcher(
        source, PathResolver::resolve(ProgramFolder + QStringLiteral("DAT\\CONF.INI")),
        ProgramFolder);
    dispatcher.setResponseTimeout(m_responseTimeoutMs);
    connect(&dispatcher, &TRequestDispatcher::progress, this, [this](int current, int total) {
        m_lblProgreso->setText(QStringLiteral("Médico %1 de %2").arg(current).arg(total));
    });
    dispatcher.run();

    MessageDialog* mensaje = messageDialog();
    mensaje->setButtonCount(1);
    mensaje->setButtonCaption(0, QStringLiteral("Aceptar"));
    mensaje->setText(QStringLiteral("Envíos pendientes enviados"));
    mensaje->execute();
    CurrentMenu = QStringLiteral("MENU");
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

MessageDialog* TdlgGestorPedidos::messageDialog()
{
    QWidget* owner = parentWidget();
    if (auto* principal = qobject_cast<T_principal*>(owner ? owner->window() : nullptr))
        return principal->dlgMensaje();
    if (!m_ownMessageDialog)
        m_ownMessageDialog = new MessageDialog(this);
    return m_ownMessageDialog;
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
