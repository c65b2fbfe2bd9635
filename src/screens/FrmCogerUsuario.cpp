/*
 * A modal, frameless dialog for picking a registered physician. Its table concatenates two models:
 * the kiosk's physicians from UserPickerModel, searched locally on each change of the text,
 * followed by the physicians that ServerDirectory finds on the server. m_serverWork tracks the
 * outstanding server request, either a search or the reading of a chosen physician's whole record,
 * and the single-shot m_serverWait bounds it. Answers for an older search text, or that arrive in
 * the wrong state, are dropped. PickUser runs the dialog and turns its outcome into a local id,
 * -1, or a ServerPick.
 */
#include "screens/FrmCogerUsuario.h"

#include "controls/DialogSkin.h"
#include "controls/ErrorBox.h"
#include "controls/TouchScrolling.h"
#include "core/Globals.h"
#include "core/Logging.h"
#include "data/DmDatos.h"
#include "data/UserPickerModel.h"
#include "forward/ServerDirectory.h"
#include "screens/ServerRowsModel.h"

#include <QApplication>
#include <QConcatenateTablesProxyModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

namespace {

// The dialog has a fixed size of 952 by 360, the client area plus the title strip; place() shifts
// every client control down by kTitleHeight.
constexpr int kClientWidth = 952;
constexpr int kClientHeight = 330;
constexpr int kTitleHeight = 30;

const QString kCaption = QStringLiteral("Seleccionar de la base de datos");
const QString kTypeMore =
    QStringLiteral("Escriba al menos tres letras para buscar también en el servidor.");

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
#Label1, #lblBuscar { color: @ink; }
#lblServidor { color: @accent; }
#edtBuscar {
    border: 1px solid @accent;
    padding: 2px 4px;
    background: @white;
}
QHeaderView::section { padding: 2px 4px; }
)"));
}

} // namespace

// Column widths in pixels, applied by position to the list's first six columns.
const QList<QPair<QString, int>>& TfrmCogerUsuario::Columns()
{
    static const QList<QPair<QString, int>> columns = {
        {QStringLiteral("Apellido1"), 100},    {QStringLiteral("Apellido2"), 117},
        {QStringLiteral("Nombre"), 121},       {QStringLiteral("Email"), 165},
        {QStringLiteral("especialidad"), 225}, {QStringLiteral("Provincia"), 143}};
    return columns;
}

TfrmCogerUsuario::TfrmCogerUsuario(QWidget* owner, const ServerSettings* server)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_lista(new QTableView(this))
    , m_edtBuscar(new QLineEdit(this))
    , m_label(new QLabel(this))
    , m_btnElegir(new QPushButton(QStringLiteral("Elegir"), this))
    , m_btnCerrar(new QPushButton(QStringLiteral("×"), this))
    , m_lblServidor(new QLabel(this))
    , m_serverRows(new ServerRowsModel(this))
    , m_rows(new QConcatenateTablesProxyModel(this))
{
    setObjectName(QStringLiteral("frmCogerUsuario"));
    setWindowTitle(kCaption);
    setModal(true);
    // Lets the dialog paint its background and border from the style sheet.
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

    // Searched as the visitor types: surnames, name or e-mail.
    auto* lblBuscar = new QLabel(QStringLiteral("Buscar:"), this);
    lblBuscar->setObjectName(QStringLiteral("lblBuscar"));
    place(lblBuscar, 16, 18, 60, 22);
    m_edtBuscar->setObjectName(QStringLiteral("edtBuscar"));
    m_edtBuscar->setPlaceholderText(QStringLiteral("Apellidos, nombre o e-mail"));
    m_edtBuscar->setClearButtonEnabled(true);
    m_edtBuscar->setAccessibleName(QStringLiteral("Buscar"));
    place(m_edtBuscar, 80, 16, 420, 26);
    m_edtBuscar->installEventFilter(this);
    connect(m_edtBuscar, &QLineEdit::textChanged, this, &TfrmCogerUsuario::edtBuscarChange);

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
    m_edtBuscar->setFocus();

    m_lblServidor->setObjectName(QStringLiteral("lblServidor"));
    place(m_lblServidor, 16, 304, 760, 18);
    // One timer covers both server searches and record reads; its timeout goes to serverFailed
    // like any other failure.
    m_serverWait.setSingleShot(true);
    m_serverWait.setInterval(ServerDirectory::kTimeoutMs);
    connect(&m_serverWait, &QTimer::timeout, this, &TfrmCogerUsuario::serverFailed);
    if (server) {
        m_server = new ServerDirectory(*server, this);
        connect(m_server, &ServerDirectory::found, this, &TfrmCogerUsuario::serverFound);
        // A failure for an older search text is ignored, because a newer search is running.
        connect(m_server, &ServerDirectory::searchFailed, this, [this](const QString& text) {
            if (text == m_edtBuscar->text())
                serverFailed();
        });
        connect(m_server, &ServerDirectory::picked, this, &TfrmCogerUsuario::serverPicked);
        connect(m_server, &ServerDirectory::readFailed, this, &TfrmCogerUsuario::serverFailed);
        m_lblServidor->setText(kTypeMore);
    }

    // Without the database the list gets no model. edtBuscarChange then returns early, so neither
    // local nor server searches run.
    if (!dmDatos) {
        qCWarning(lcScreens) << "the user picker has no database module";
        return;
    }
    m_model = new UserPickerModel(dmDatos->DBconexion(), dmDatos->Users().hasOrderIndex(), this);
    // The kiosk's physicians first, then those found on the server.
    m_rows->addSourceModel(m_model);
    m_rows->addSourceModel(m_serverRows);
    m_lista->setModel(m_rows);
    for (int column = 0; column < Columns().size(); ++column)
        m_lista->setColumnWidth(column, Columns().at(column).second);
    // setModel replaces the selection model, so this connection has to come after it.
    connect(m_lista->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmCogerUsuario::listaMoved);
    // Every physician registered so far, on any kiosk; the current one stays
    // current.
    ErrorBox::guard([this] {
        m_model->setSearch(QString());
        m_keptUserId = dmDatos->CurrentUserId();
        selectUser(m_keptUserId);
    });
}

TfrmCogerUsuario::~TfrmCogerUsuario() = default;

void TfrmCogerUsuario::selectUser(int id)
{
    // Falls back to the first row when the id is not listed, and to no current row when the list
    // is empty.
    int row = m_model->rowOf(id);
    if (row < 0 && m_model->rowCount() > 0)
        row = 0;
    // A row selected here, not by the visitor, is not the one kept.
    m_selecting = true;
    if (row < 0) {
        m_lista->selectionModel()->clearCurrentIndex();
    } else {
        const QModelIndex index = m_rows->mapFromSource(m_model->index(row, 0));
        m_lista->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        m_lista->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    m_selecting = false;
    // Called directly because clearing an already empty current index, or setting the row that is
    // already current, emits no currentRowChanged; this keeps m_currentUserId and the signal in
    // step.
    listaMoved();
}

void TfrmCogerUsuario::listaMoved()
{
    const QModelIndex current = m_lista->selectionModel()->currentIndex();
    const int local = m_model->rowCount();
    // Rows past the local ones belong to the server model. For example, with 4 local rows, row 6
    // gives m_serverRow 2 and id -1, while row 1 gives m_serverRow -1 and the id of local row 1.
    m_serverRow = current.isValid() && current.row() >= local ? current.row() - local : -1;
    const int id = current.isValid() && m_serverRow < 0 ? m_model->userId(current.row()) : -1;
    if (id > 0 && !m_selecting)
        m_keptUserId = id;
    // currentUserChanged is emitted only when the id actually changes.
    if (id == m_currentUserId)
        return;
    m_currentUserId = id;
    emit currentUserChanged(id);
}

void TfrmCogerUsuario::edtBuscarChange(const QString& text)
{
    if (!m_model)
        return;
    ErrorBox::guard([this, &text] {
        m_model->setSearch(text);
        // The physician chosen stays selected whenever the search finds him.
        selectUser(m_keptUserId);
        emit searched(m_model->rowCount());
    });
    // The server search runs outside the guard, so it starts even when the local search failed.
    searchServer(text);
}

void TfrmCogerUsuario::searchServer(const QString& text)
{
    if (!m_server)
        return;
    // Each new text clears the server rows, abandons any running search or read, and re-enables
    // Elegir.
    m_serverRows->setPhysicians({});
    m_serverWait.stop();
    m_serverWork = ServerWork::None;
    m_btnElegir->setEnabled(true);
    // When search returns false no server search starts, and the hint to type more is shown again.
    if (!m_server->search(text)) {
        m_lblServidor->setText(kTypeMore);
        return;
    }
    m_serverWork = ServerWork::Searching;
    m_lblServidor->setText(QStringLiteral("Buscando también en el servidor..."));
    m_serverWait.start();
}

void TfrmCogerUsuario::serverFound(const QString& text, const QList<ServerPhysician>& physicians)
{
    // An answer to a search typed over, or come when a physician is being read.
    if (text != m_edtBuscar->text() || m_serverWork == ServerWork::Reading)
        return;
    m_serverWait.stop();
    m_serverWork = ServerWork::None;
    QList<ServerPhysician> shown;
    // A lookup failure inside the loop goes to the error box, and the physicians collected up to
    // that point are still listed.
    ErrorBox::guard([&] {
        // One registered here already is listed once, as this kiosk's.
        for (const ServerPhysician& physician : physicians)
            if (!dmDatos || !dmDatos->FindUser(physician.email()))
                shown << physician;
    });
    m_serverRows->setPhysicians(shown);
    m_lblServidor->setText(
        shown.isEmpty()
            ? QStringLiteral("El servidor no tiene más médicos con ese texto.")
            : QStringLiteral("En cursiva, los médicos del servidor: se guardarán en este quiosco "
                             "cuando se registren."));
    // The count is of the server rows actually listed, after those already known here are removed.
    emit serverSearched(static_cast<int>(shown.size()));
}

void TfrmCogerUsuario::serverFailed()
{
    // With nothing outstanding, a late timeout or a failure after the answer came is ignored.
    const ServerWork work = m_serverWork;
    if (work == ServerWork::None)
        return;
    m_serverWait.stop();
    m_serverWork = ServerWork::None;
    m_btnElegir->setEnabled(true);
    // The message tells a failed read from a failed search by the work that was running.
    m_lblServidor->setText(
        work == ServerWork::Reading
            ? QStringLiteral("El servidor no responde: no se han podido leer los datos de ese "
                             "médico.")
            : QStringLiteral("El servidor no responde: se muestran los médicos de este quiosco."));
    emit serverUnreachable();
}

void TfrmCogerUsuario::serverPicked(const ServerPick& pick)
{
    // A record that arrives after the read was abandoned, for instance by typing, is dropped.
    if (m_serverWork != ServerWork::Reading)
        return;
    m_serverWait.stop();
    m_serverWork = ServerWork::None;
    m_serverPick = pick;
    accept();
}

bool TfrmCogerUsuario::eventFilter(QObject* watched, QEvent* event)
{
    // The arrows and page keys move through the list while typing.
    if (watched == m_edtBuscar && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The key event is handed to the table and then swallowed, so the list moves while the
            // search field keeps its cursor.
            QApplication::sendEvent(m_lista, event);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmCogerUsuario::listaCellClick()
{
    // Re-enables Elegir, which a server read disables.
    m_btnElegir->setEnabled(true);
}

void TfrmCogerUsuario::btnElegirClick()
{
    // A second press while a record is being read is ignored.
    if (m_serverWork == ServerWork::Reading)
        return;
    const ServerPhysician* physician = m_serverRows->physician(m_serverRow);
    // On a local row, or with no server connection, the dialog closes accepted and PickUser reads
    // the current local id.
    if (!physician || !m_server) {
        accept();
        return;
    }
    // His whole record (the signature too) is read only now that he is chosen.
    m_btnElegir->setEnabled(false);
    m_serverWork = ServerWork::Reading;
    m_lblServidor->setText(QStringLiteral("Leyendo los datos del médico en el servidor..."));
    // serverPicked accepts the dialog when the record arrives; a timeout or readFailed goes to
    // serverFailed instead.
    m_server->read(physician->serverId);
    m_serverWait.start();
}

int PickUser(QWidget* owner)
{
    // A local-only pick: no server settings are passed, and the server result is discarded.
    std::optional<ServerPick> unused;
    return PickUser(owner, nullptr, unused);
}

int PickUser(QWidget* owner, const ServerSettings* server, std::optional<ServerPick>& fromServer)
{
    // Reset first so that a cancelled or local pick leaves fromServer empty.
    fromServer.reset();
    TfrmCogerUsuario dialog(owner, server);
    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = dialog.frameGeometry();
        area.moveCenter(screen->geometry().center());
        dialog.move(area.topLeft());
    }
    const bool chosen = dialog.exec() == QDialog::Accepted;
    // A server pick returns -1 with fromServer set, and the database's current user is left as it
    // was.
    if (chosen && dialog.serverPick()) {
        fromServer = dialog.serverPick();
        qCInfo(lcScreens) << "user picker returned a physician of the server";
        return -1;
    }
    const int id = dialog.currentUserId();
    // The local physician under the cursor becomes the database's current user even when the
    // dialog was cancelled.
    if (dmDatos && id > 0)
        dmDatos->SetCurrentUserId(id);
    // For example, accepting on id 17 gives 17, while cancelling on id 17 gives -1 although 17 is
    // now the current user.
    const int result = chosen && id > 0 ? id : -1;
    qCInfo(lcScreens) << "user picker returned" << result;
    return result;
}
