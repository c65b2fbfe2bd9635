/*
 * Tests the pending-orders dialog TdlgGestorPedidos against a real SQLite file in a temporary
 * program folder and a local SMTP test server. init builds that folder with DAT, KMX, an empty
 * ORDERS.DB, a monograph PDF and a CONF.INI that points at the server, opens the data module and
 * sets the globals dmDatos, ProgramFolder and CurrentMenu. cleanup undoes this in reverse. Tests
 * add physicians and their orders through the data module, press the send button through process,
 * which answers the confirmation from a timer, and then read the rows back over a separate "check"
 * connection and the messages the server captured. Other cases cover the grids, accessibility, a
 * screen change during the walk and a forwarding kiosk.
 */
#include "app/Principal.h"
#include "controls/ErrorBox.h"
#include "controls/MessageBoxes.h"
#include "controls/MessageDialog.h"
#include "core/ConfIni.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "data/DmDatos.h"
#include "data/Signature.h"
#include "data/SqlDataSet.h"
#include "engine/LumoraEngine.h"
#include "forward/Forwarder.h"
#include "screens/DlgGestorPedidos.h"
#include "screens/FormContainer.h"
#include "screens/FormMenu.h"
#include "screens/FormRegistro.h"
#include "screens/ForwardPanel.h"
#include "visit/Visit.h"

#include "support/smtp_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScroller>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Plain reference texts; both go out in the body of one message to the info address.
const QString Reference1 = QStringLiteral("Smith J. Lancet 2001;357:1-5");
const QString Reference2 = QStringLiteral("García L. Rev Esp Cardiol 2004;57:2");
// Orders of this form went out as one message to the physician with one attachment; init writes
// DAT/monoVerolax.pdf so that file exists.
const QString Monograph = QStringLiteral("**MonoGrafía de Verolax**");

// One Orders row as read back by storedOrders; fecha is invalid when the row holds none.
struct StoredOrder
{
    QString pedido;
    bool enviado = false;
    QDateTime fecha;
};

// A 300 x 100 picture with one blue stroke; its size gives the 385 x 128 scaling checked in
// gridsFollowTheCurrentPhysician.
QImage drawnSignature()
{
    QImage picture(300, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::blue, 4));
    painter.drawLine(10, 80, 290, 20);
    return picture;
}

// Returns the captured message's "rcpt_tos" entries as text; the list is empty when the key is
// missing.
QStringList recipients(const QJsonObject& message)
{
    QStringList out;
    for (const QJsonValue& v : message.value(QLatin1String("rcpt_tos")).toArray())
        out.append(v.toString());
    return out;
}

} // namespace

// The dispatcher dialog on a real SQLite database and a real SMTP server.
class TestDlgGestorPedidos final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pendingOrdersSentOnceAndMarked();
    void noPhysiciansConfirmsAtOnce();
    void serverFailure_data();
    void serverFailure();
    void refusedAddressAndMissingFileStayPending();
    void panelShowsProgressAndDialogStaysOpen();
    void gridsFollowTheCurrentPhysician();
    void reopensThePhysiciansWhenCreated();
    void namedAndScrolledByAFinger();
    void screenChangeWaitsForTheWalk();
    void forwardingKioskForwardsAndMailsNothing();
    void forwardingStatusShown_data();
    void forwardingStatusShown();

private:
    // Rewrites CONF.INI with the given [MAIL] lines placed before the fixed port, TLS, credential
    // and address lines; an empty argument leaves out HOST.
    void writeConf(const QByteArray& mail);
    // Saves a physician through the data module and returns the IdUsuario the data set holds after
    // the save.
    int addPhysician(const QString& nombre, const QString& apellido1, const QByteArray& firma = {});
    // Orders carry no physician id here, so each one goes to the physician added last; tests
    // therefore add each physician right before their orders.
    void addOrder(const QString& pedido, const QVariant& enviado = false,
                  const QDateTime& fecha = {});
    QList<StoredOrder> storedOrders(const QString& email);
    // Presses the send button, answering the confirmation; its text or empty.
    QString process(TdlgGestorPedidos& dialog);
    // The visit a main window gives the dialog, with this program folder's CONF.INI.
    Visit& visit(Forwarder* forwarder = nullptr);

    // Started once in initTestCase and reset before each test.
    SmtpTestServer m_server;
    // Recreated in init, so each test starts with a fresh, empty database file.
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<TdmDatos> m_datos;
    // Filled by the ErrorBox hook instead of showing boxes; tests count the entries.
    QStringList m_errors;
    // Label of the first button of the last confirmation answered by process.
    QString m_confirmationButton;
    // Each call to visit() replaces and destroys the previous Visit, so a reference from an
    // earlier call must not be used afterwards.
    std::unique_ptr<Visit> m_visit;
};

Visit& TestDlgGestorPedidos::visit(Forwarder* forwarder)
{
    // Reads CONF.INI under ProgramFolder, which init points at this test's folder, so this must
    // run after init.
    m_visit = std::make_unique<Visit>(IniFile(ConfIniPath(ProgramFolder)), ProgramFolder);
    m_visit->setForwarder(forwarder);
    return *m_visit;
}

void TestDlgGestorPedidos::initTestCase()
{
    // Silences the mail category's debug output during the SMTP exchanges.
    QLoggingCategory::setFilterRules(QStringLiteral("corvana.mail.debug=false"));
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    // Error boxes become entries in m_errors, so a failure is counted and nothing blocks waiting
    // for a click.
    ErrorBox::setHook([this](const QString& text) { m_errors.append(text); });
}

void TestDlgGestorPedidos::init()
{
    // After reset, messages() is empty; the second run in pendingOrdersSentOnceAndMarked relies on
    // that.
    m_server.reset();
    m_errors.clear();
    m_program = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_program->path()).mkpath(QStringLiteral("DAT")));
    QVERIFY(QDir(m_program->path()).mkpath(QStringLiteral("KMX")));
    // An empty ORDERS.DB file, so the SQLite Data Source in CONF.INI names a file that exists.
    QFile database(m_program->filePath(QStringLiteral("KMX/ORDERS.DB")));
    QVERIFY(database.open(QIODevice::WriteOnly));
    database.close();
    // Trailing slash added, since ConfIniPath and the data-file paths are built from
    // ProgramFolder.
    ProgramFolder = m_program->path() + u'/';
    QFile pdf(m_program->filePath(QStringLiteral("DAT/monoVerolax.pdf")));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4 monografía");
    pdf.close();
    // HOST is the loopback address where the test server listens; PORT is added by writeConf.
    writeConf("HOST=127.0.0.1\r\n");
    m_datos = std::make_unique<TdmDatos>();
    // The file-dialog hook answers with an empty path, so no dialog waits for input.
    m_datos->setFileDialog([](const QString&, const QString&) { return QString(); });
    // Set before ConfigureConnection and OpenDatabase run.
    dmDatos = m_datos.get();
    m_datos->ConfigureConnection(ConfIniPath(ProgramFolder));
    m_datos->OpenDatabase();
    // A value other than "MENU", so a test can see whether a run switched it (success) or left it
    // alone (failure).
    CurrentMenu = QStringLiteral("PRODUCTO");
}

void TestDlgGestorPedidos::cleanup()
{
    // Cleared before the data module is destroyed, so the global never points at a freed object.
    dmDatos = nullptr;
    m_datos.reset();
    // Drops the "check" connection opened by storedOrders or reopensThePhysiciansWhenCreated; no
    // QSqlDatabase handle to it outlives those methods.
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    // The folder and its database are deleted last, after every connection to them is gone.
    m_program.reset();
}

void TestDlgGestorPedidos::writeConf(const QByteArray& mail)
{
    QFile file(m_program->filePath(QStringLiteral("DAT/CONF.INI")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[CONEXION]\r\nProvider=SQLite;\r\nUser ID=admin;\r\nData Source=" +
               m_program->filePath(QStringLiteral("KMX/ORDERS.DB")).toUtf8() + ";\r\n[MAIL]\r\n" +
               mail + "PORT=" + QByteArray::number(m_server.port()) +
               "\r\nTLS=no\r\nUsername=corvana\r\nPassword=s3creto\r\n"
               "InfoEMail=info@laboratorio.example\r\nCCEMail=archivo@laboratorio.example\r\n"
               "[GENERAL]\r\nDelegadoNombre=Luis Ruiz\r\n"
               "DelegadoEMail=luis@laboratorio.example\r\n");
}

int TestDlgGestorPedidos::addPhysician(const QString& nombre, const QString& apellido1,
                                       const QByteArray& firma)
{
    TRegistroKMX physician;
    physician.nombre = nombre;
    physician.apellido1 = apellido1;
    // Apellido2 is always "Gil", so Bruno shows as "Bruno Benítez Gil" in the pending list.
    physician.apellido2 = QStringLiteral("Gil");
    physician.email = nombre.toLower() + QStringLiteral("@medicos.example");
    physician.especialidad = QStringLiteral("Cardiología");
    physician.provincia = QStringLiteral("Málaga");
    physician.firma = firma;
    m_datos->SaveUser(0, physician);
    return m_datos->dbUsuarios()->value(QStringLiteral("IdUsuario")).toInt();
}

void TestDlgGestorPedidos::addOrder(const QString& pedido, const QVariant& enviado,
                                    const QDateTime& fecha)
{
    SqlDataSet* pedidos = m_datos->dbPedidos();
    pedidos->append();
    pedidos->setValue(QStringLiteral("Pedido"), pedido);
    // A null QVariant leaves Enviado unset, which is the "never set" case.
    if (!enviado.isNull())
        pedidos->setValue(QStringLiteral("Enviado"), enviado);
    // An invalid date leaves Fecha unset.
    if (fecha.isValid())
        pedidos->setValue(QStringLiteral("Fecha"), fecha);
    pedidos->post();
}

QList<StoredOrder> TestDlgGestorPedidos::storedOrders(const QString& email)
{
    // Reuses "check" when it exists without opening it yet; it is a separate connection that reads
    // the file itself rather than the data module's data sets.
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("check"), false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(m_program->filePath(QStringLiteral("KMX/ORDERS.DB")));
    }
    db.open();
    QSqlQuery query(db);
    // The join goes through the physician's email; ordering by IdOrder gives insertion order, so
    // [0] is the first order added for that physician.
    query.prepare(QStringLiteral("SELECT o.Pedido, o.Enviado, o.Fecha FROM Orders o JOIN Usuarios "
                                 "u ON u.IdUsuario = o.idUsuario WHERE u.Email = ? "
                                 "ORDER BY o.IdOrder"));
    query.addBindValue(email);
    query.exec();
    QList<StoredOrder> out;
    while (query.next()) {
        const QVariant fecha = query.value(2);
        // A NULL Enviado reads as false.
        out.append({query.value(0).toString(), query.value(1).toBool(),
                    fecha.typeId() == QMetaType::QString
                        ? QDateTime::fromString(fecha.toString(), Qt::ISODateWithMs)
                        : fecha.toDateTime()});
    }
    return out;
}

QString TestDlgGestorPedidos::process(TdlgGestorPedidos& dialog)
{
    QString shown;
    m_confirmationButton.clear();
    // The send button's click returns only after the confirmation is closed, so this timer answers
    // from inside the click. When no MessageDialog appears, shown stays empty.
    QTimer answer;
    answer.setInterval(10);
    // With the dialog as context, the connection ends if the dialog is destroyed; the timer itself
    // stops when process returns.
    connect(&answer, &QTimer::timeout, &dialog, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* mensaje = qobject_cast<MessageDialog*>(widget);
            // Only visible message dialogs count; the dialog's MessageDialog exists before and
            // after it is shown.
            if (mensaje && mensaje->isVisible()) {
                shown = mensaje->text();
                m_confirmationButton = mensaje->button(0)->text();
                // The panel stays until the confirmation is closed.
                if (dialog.pnlProcesando()->isHidden())
                    shown = QStringLiteral("panel hidden too early");
                mensaje->button(0)->click();
            }
        }
    });
    answer.start();
    dialog.suiButton1()->click();
    return shown;
}

void TestDlgGestorPedidos::pendingOrdersSentOnceAndMarked()
{
    // Bruno is added first, so insertion order differs from surname order, which the messages must
    // follow.
    addPhysician(QStringLiteral("Bruno"), QStringLiteral("Benítez"));
    addOrder(Monograph, QVariant()); // never set: pending
    addPhysician(QStringLiteral("Ana"), QStringLiteral("Abad"));
    const QDateTime earlier(QDate(2020, 3, 4), QTime(10, 0));
    addOrder(Reference1);
    // Already sent with an old date: it must neither be mailed again nor get a new date.
    addOrder(QStringLiteral("Enviada antes"), true, earlier);
    addOrder(Reference2);

    MessageDialog mensaje;
    TdlgGestorPedidos dialog(mensaje, visit(), nullptr);
    dialog.show();
    // A one-second margin on each side of the run for the stamped dates.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QCOMPARE(process(dialog), QStringLiteral("Envíos pendientes enviados"));
    QCOMPARE(m_confirmationButton, QStringLiteral("Aceptar"));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QVERIFY(m_errors.isEmpty());
    // A successful run sets CurrentMenu from "PRODUCTO" to "MENU".
    QCOMPARE(CurrentMenu, QStringLiteral("MENU"));
    QVERIFY(dialog.pnlProcesando()->isHidden());
    QVERIFY(dialog.suiButton1()->isEnabled());

    // Ana comes first by surname: her references, then Bruno's monograph.
    const QList<QJsonObject> messages = m_server.messages();
    // One message per physician with pending orders: Ana's references, then Bruno's monograph.
    QCOMPARE(messages.size(), 2);
    // References go first to InfoEMail from CONF.INI, not to the physician.
    QCOMPARE(recipients(messages[0]).first(), QStringLiteral("info@laboratorio.example"));
    const QString body = messages[0].value(QLatin1String("body")).toString();
    QVERIFY(body.contains(QStringLiteral("- ") + Reference1));
    QVERIFY(body.contains(QStringLiteral("- ") + Reference2));
    QVERIFY(!body.contains(QStringLiteral("Enviada antes")));
    QCOMPARE(recipients(messages[1]).first(), QStringLiteral("bruno@medicos.example"));
    QCOMPARE(messages[1].value(QLatin1String("attachments")).toArray().size(), 1);

    const QList<StoredOrder> ana = storedOrders(QStringLiteral("ana@medicos.example"));
    QCOMPARE(ana.size(), 3);
    for (const StoredOrder& order : ana)
        QVERIFY2(order.enviado, qPrintable(order.pedido));
    // Rows sent in this run get its time; the row sent before keeps `earlier`.
    QVERIFY(ana[0].fecha >= before && ana[0].fecha <= after);
    QVERIFY(ana[2].fecha >= before && ana[2].fecha <= after);
    QCOMPARE(ana[1].fecha, earlier);
    const QList<StoredOrder> bruno = storedOrders(QStringLiteral("bruno@medicos.example"));
    QCOMPARE(bruno.size(), 1);
    QVERIFY(bruno[0].enviado);
    QVERIFY(bruno[0].fecha >= before && bruno[0].fecha <= after);

    // The grid shows the marks at once.
    const QModelIndex enviado = dialog.suiDBGrid2()->model()->index(0, 1);
    QCOMPARE(enviado.data().toString(), QStringLiteral("Sí"));

    // A second run sends nothing again.
    m_server.reset();
    // Cleared so that the second run has to set "MENU" again.
    CurrentMenu.clear();
    QCOMPARE(process(dialog), QStringLiteral("Envíos pendientes enviados"));
    QVERIFY(m_server.messages().isEmpty());
    QCOMPARE(storedOrders(QStringLiteral("ana@medicos.example"))[1].fecha, earlier);
    QCOMPARE(CurrentMenu, QStringLiteral("MENU"));
}

void TestDlgGestorPedidos::noPhysiciansConfirmsAtOnce()
{
    // Counted before the run; an unchanged counter means no SMTP connection was opened.
    const int connections = m_server.counter("connections");
    MessageDialog mensaje;
    TdlgGestorPedidos dialog(mensaje, visit(), nullptr);
    // With no physicians, the run confirms without contacting the server.
    QCOMPARE(dialog.suiDBGrid1()->model()->rowCount(), 0);
    QCOMPARE(process(dialog), QStringLiteral("Envíos pendientes enviados"));
    QCOMPARE(m_server.counter("connections"), connections);
    QVERIFY(m_errors.isEmpty());
}

void TestDlgGestorPedidos::serverFailure_data()
{
    QTest::addColumn<QJsonObject>("control");
    QTest::addColumn<QByteArray>("mail");
    QTest::addColumn<bool>("firstMarked");
    QTest::addColumn<QString>("error");
    // `error` is a fragment the error text must contain; an empty one matches any text, leaving
    // only the non-empty check.
    QTest::newRow("login refused") << QJsonObject{{QStringLiteral("reject_login"), true}}
                                   << QByteArray("HOST=127.0.0.1\r\n") << false << QString();
    // An empty mail argument leaves HOST out of CONF.INI.
    QTest::newRow("no host") << QJsonObject{} << QByteArray() << false << QString();
}

void TestDlgGestorPedidos::serverFailure()
{
    QFETCH(QJsonObject, control);
    QFETCH(QByteArray, mail);
    QFETCH(bool, firstMarked);
    QFETCH(QString, error);
    writeConf(mail);
    m_server.setControl(control);
    addPhysician(QStringLiteral("Ana"), QStringLiteral("Abad"));
    addOrder(Reference1);
    addPhysician(QStringLiteral("Bruno"), QStringLiteral("Benítez"));
    addOrder(Monograph);
    addPhysician(QStringLiteral("Carla"), QStringLiteral("Castro"));
    addOrder(Reference2);

    MessageDialog mensaje;
    TdlgGestorPedidos dialog(mensaje, visit(), nullptr);
    // On failure there is no confirmation, and exactly one error box is shown.
    QCOMPARE(process(dialog), QString()); // no confirmation
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(!m_errors[0].isEmpty() && m_errors[0].contains(error), qPrintable(m_errors[0]));
    // A failed run leaves CurrentMenu as init set it.
    QCOMPARE(CurrentMenu, QStringLiteral("PRODUCTO"));
    QVERIFY(dialog.pnlProcesando()->isHidden());
    QVERIFY(dialog.suiButton1()->isEnabled());

    // In both rows even Ana's order, which comes before the failure, stays unsent.
    QCOMPARE(storedOrders(QStringLiteral("ana@medicos.example"))[0].enviado, firstMarked);
    QVERIFY(!storedOrders(QStringLiteral("bruno@medicos.example"))[0].enviado);
    // The walk stopped at the failure.
    QVERIFY(!storedOrders(QStringLiteral("carla@medicos.example"))[0].enviado);
    QCOMPARE(m_server.messages().size(), firstMarked ? 1 : 0);
}

void TestDlgGestorPedidos::refusedAddressAndMissingFileStayPending()
{
    // The data sheet's file is missing; the server refuses Bruno's address.
    m_server.setControl(QJsonObject{
        {QStringLiteral("reject_rcpt"), QJsonArray{QStringLiteral("bruno@medicos.example")}}});
    addPhysician(QStringLiteral("Ana"), QStringLiteral("Abad"));
    addOrder(Reference1);
    // A data sheet whose file DAT\fichaVerolax.PDF is never created.
    addOrder(QStringLiteral("**Ficha técnica de Verolax**"));
    addPhysician(QStringLiteral("Bruno"), QStringLiteral("Benítez"));
    addOrder(Monograph);
    addPhysician(QStringLiteral("Carla"), QStringLiteral("Castro"));
    addOrder(Reference2);

    MessageDialog mensaje;
    TdlgGestorPedidos dialog(mensaje, visit(), nullptr);
    const QString shown = process(dialog);
    // Heading line, then one line per item left pending.
    const QStringList lines = shown.split(u'\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("Envíos pendientes enviados, salvo lo siguiente, que queda "
                                      "pendiente:"));
    // Only the start is fixed; the server's own refusal text follows.
    QVERIFY2(lines[1].startsWith(QStringLiteral("- Bruno Benítez Gil: El servidor de correo "
                                                "127.0.0.1 rechazó la dirección")),
             qPrintable(lines[1]));
    QCOMPARE(lines[2], QStringLiteral("- Falta el archivo DAT\\fichaVerolax.PDF"));
    // Problems with single items are listed in the confirmation, not shown as error boxes.
    QVERIFY(m_errors.isEmpty());

    // Ana's reference and Carla's went; the data sheet and Bruno's monograph wait.
    const QList<StoredOrder> ana = storedOrders(QStringLiteral("ana@medicos.example"));
    QVERIFY(ana[0].enviado);
    QVERIFY(!ana[1].enviado);
    QVERIFY(!storedOrders(QStringLiteral("bruno@medicos.example"))[0].enviado);
    QVERIFY(storedOrders(QStringLiteral("carla@medicos.example"))[0].enviado);
    // Ana's reference and Carla's reference; nothing for Bruno or the data sheet.
    QCOMPARE(m_server.messages().size(), 2);
}

void TestDlgGestorPedidos::panelShowsProgressAndDialogStaysOpen()
{
    // Half-second server delay so the walk lasts long enough to be watched.
    m_server.setControl({{QStringLiteral("delay"), 0.5}});
    addPhysician(QStringLiteral("Ana"), QStringLiteral("Abad"));
    addOrder(Reference1);

    MessageDialog mensaje;
    TdlgGestorPedidos dialog(mensaje, visit(), nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    bool checked = false;
    QTimer during;
    during.setInterval(10);
    connect(&during, &QTimer::timeout, &dialog, [&] {
        // Checks once, only after the walk has started and the progress label has text.
        if (checked || !dialog.processing() || dialog.lblProgreso()->text().isEmpty())
            return;
        checked = true;
        QVERIFY(dialog.pnlProcesando()->isVisible());
        QCOMPARE(dialog.lblProgreso()->text(), QStringLiteral("Médico 1 de 1"));
        QVERIFY(!dialog.suiButton1()->isEnabled());
        QVERIFY(!dialog.suiDBGrid1()->isEnabled());
        // Rejecting and closing during the walk must leave the dialog open.
        dialog.reject();
        dialog.close();
        QVERIFY(dialog.isVisible());
    });
    during.start();
    QCOMPARE(process(dialog), QStringLiteral("Envíos pendientes enviados"));
    QVERIFY(checked);
    QVERIFY(dialog.isVisible());
    // Once the walk is over, reject closes it.
    dialog.reject();
    QVERIFY(!dialog.isVisible());
}

void TestDlgGestorPedidos::gridsFollowTheCurrentPhysician()
{
    addPhysician(QStringLiteral("Ana"), QStringLiteral("Abad"), EncodeSignature(drawnSignature()));
    addOrder(Reference1, true, QDateTime(QDate(2024, 5, 6), QTime(7, 8)));
    addOrder(Reference2, false);
    addOrder(Monograph, QVariant());
    // A damaged signature only leaves the picture empty.
    addPhysician(QStringLiteral("Bruno"), QStringLiteral("Benítez"), QByteArray(64, 'x'));
    addOrder(QStringLiteral("Sólo una"));

    MessageDialog mensaje;
    TdlgGestorPedidos dialog(mensaje, visit(), nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Gestor de solicitudes a Información Médica"));
    QCOMPARE(dialog.size(), QSize(893, 522));
    QCOMPARE(dialog.suiButton1()->text(), QStringLiteral("Procesar envíos pendientes"));
    QTableView* grid1 = dialog.suiDBGrid1();
    QTableView* grid2 = dialog.suiDBGrid2();
    QCOMPARE(grid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Apellido1"));
    QCOMPARE(grid1->model()->columnCount(), 6);
    QCOMPARE(grid1->columnWidth(3), 200);
    QCOMPARE(grid2->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Pedido"));
    QCOMPARE(grid2->columnWidth(2), 320);

    // Reopened on creation: Ana first, with her orders and signature.
    QCOMPARE(grid1->currentIndex().row(), 0);
    QCOMPARE(grid2->model()->rowCount(), 3);
    QVERIFY(!dialog.imgFIrma()->pixmap().isNull());
    // 300 x 100 scaled to fit 385 x 144, kept in proportion.
    QCOMPARE(dialog.imgFIrma()->pixmap().size(), QSize(385, 128));

    // Fecha reads as a Spanish short date that fits its column.
    const QString fecha = grid2->model()->index(0, 0).data().toString();
    // 2024-05-06 as dd/MM/yy.
    QCOMPARE(fecha, QStringLiteral("06/05/24"));
    // Eight pixels of margin inside the column.
    QVERIFY(grid2->fontMetrics().horizontalAdvance(fecha) + 8 <= grid2->columnWidth(0));

    // Enviado reads "Sí" or "No", also when it was never set.
    auto* yesNo = qobject_cast<QStyledItemDelegate*>(grid2->itemDelegateForColumn(1));
    QVERIFY(yesNo);
    const QStringList expected{QStringLiteral("Sí"), QStringLiteral("No"), QStringLiteral("No")};
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = grid2->model()->index(row, 1);
        // Row 2's Enviado was never set and still reads "No".
        QCOMPARE(yesNo->displayText(index.data(), QLocale()), expected[row]);
    }

    // Choosing Bruno in the grid moves the data sets and the picture.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not shown")));
    // Choosing row 1 moves dbUsuarios to Bruno, then reloads the orders and the picture.
    grid1->setCurrentIndex(grid1->model()->index(1, 0));
    QCOMPARE(m_datos->dbUsuarios()->value(QStringLiteral("Nombre")).toString(),
             QStringLiteral("Bruno"));
    QCOMPARE(grid2->model()->rowCount(), 1);
    QCOMPARE(grid2->model()->index(0, 2).data().toString(), QStringLiteral("Sólo una"));
    QVERIFY(dialog.imgFIrma()->pixmap().isNull());
    QVERIFY(m_errors.isEmpty());

    // Moving the data set moves the grid.
    m_datos->dbUsuarios()->first();
    QCOMPARE(grid1->currentIndex().row(), 0);
    QVERIFY(!dialog.imgFIrma()->pixmap().isNull());
}

void TestDlgGestorPedidos::reopensThePhysiciansWhenCreated()
{
    addPhysician(QStringLiteral("Bruno"), QStringLiteral("Benítez"));
    // Written by another connection after the data set was read.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(m_program->filePath(QStringLiteral("KMX/ORDERS.DB")));
    QVERIFY(db.open());
    QSqlQuery insert(db);
    QVERIFY(insert.exec(QStringLiteral("INSERT INTO Usuarios (Nombre, Apellido1, Apellido2, Email) "
                                       "VALUES ('Ana', 'Abad', 'Gil', 'ana@medicos.example')")));
    QCOMPARE(m_datos->dbUsuarios()->recordCount(), 1);

    MessageDialog mensaje;
    TdlgGestorPedidos dialog(mensaje, visit(), nullptr);
    // The dialog reopens the physicians, so both rows show, with Ana (column 2 is the first name)
    // before Bruno by surname.
    QCOMPARE(dialog.suiDBGrid1()->model()->rowCount(), 2);
    QCOMPARE(dialog.suiDBGrid1()->model()->index(0, 2).data().toString(), QStringLiteral("Ana"));
}

void TestDlgGestorPedidos::namedAndScrolledByAFinger()
{
    MessageDialog mensaje;
    TdlgGestorPedidos dialog(mensaje, visit(), nullptr);
    const QList<QPair<QWidget*, QString>> parts = {
        {dialog.suiDBGrid1(), QStringLiteral("Médicos registrados")},
        {dialog.suiDBGrid2(), QStringLiteral("Pedidos del médico")},
        {dialog.imgFIrma(), QStringLiteral("Firma del médico")}};
    for (const auto& [widget, name] : parts) {
        // Each part must expose an accessible name.
        QAccessibleInterface* part = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(part);
        QCOMPARE(part->text(QAccessible::Name), name);
    }
    for (QTableView* grid : {dialog.suiDBGrid1(), dialog.suiDBGrid2()}) {
        // Kinetic scrolling on the viewport, with per-pixel steps.
        QVERIFY(QScroller::hasScroller(grid->viewport()));
        QCOMPARE(grid->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    }
}

void TestDlgGestorPedidos::screenChangeWaitsForTheWalk()
{
    // The least settings T_principal needs to start.
    QFile settings(m_program->filePath(QStringLiteral("DAT/SETTINGS.XML")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(
        "<p><general><Version>1</Version><Nombre Completo=\"Verolax\" Corto=\"Verolax\"/>"
        "<requerimientos><ordenador RAM=\"1\"/>"
        "<pantalla ancho=\"320\" alto=\"240\" profundidad=\"1\"/></requerimientos>"
        "<drivers><flash version=\"0\"/></drivers><musica activar=\"no\"/></general>"
        "<interfaz><inicializar><ventana ancho=\"640\" alto=\"480\"/>"
        "<fondo color=\"$102030\"/><siguiente ID=\"ENTRADA\"/></inicializar>"
        "</interfaz></p>");
    settings.close();
    // Any message box is answered yes and logged as a warning instead of blocking.
    MessageBoxes::setAnswerHook([](MessageBoxes::Kind, const QString& text) {
        qWarning("unexpected message box: %s", qPrintable(text));
        return true;
    });
    // The terminate hook does nothing, so the test process is not ended.
    MessageBoxes::setTerminateHook([](int) {});
    // The hooks are restored on scope exit, including an early return from a failed check.
    const auto restore = qScopeGuard([] {
        MessageBoxes::setAnswerHook({});
        MessageBoxes::setTerminateHook({});
    });
    T_principal principal(m_program->path());
    QVERIFY(principal.started());
    principal.ShowScreen(QStringLiteral("MENU"));
    QTRY_VERIFY(qobject_cast<TformMenu*>(principal.contenedor()->currentForm()));
    QWidget* menu = principal.contenedor()->currentForm();
    addPhysician(QStringLiteral("Ana"), QStringLiteral("Abad"));
    addOrder(Reference1);
    // The delay keeps the walk running while the screen change requested below is pending.
    m_server.setControl(QJsonObject{{QStringLiteral("delay"), 1}});

    // The menu's dialog, as the menu opens it; a screen change falls due
    // while its walk runs and waits until the dialog is gone.
    QPointer<TdlgGestorPedidos> dialog =
        new TdlgGestorPedidos(*principal.dlgMensaje(), *principal.visit(), menu);
    dialog->show();
    Engine->GoTo(QStringLiteral("REGISTRO"), 50);
    QCOMPARE(process(*dialog), QStringLiteral("Envíos pendientes enviados"));
    // The confirmation had a single button.
    QCOMPARE(principal.dlgMensaje()->buttonCount(), 1);
    QCOMPARE(CurrentMenu, QStringLiteral("MENU"));
    QVERIFY(dialog);
    // No screen change while the dialog is open.
    QCOMPARE(principal.contenedor()->currentForm(), menu);
    QVERIFY(storedOrders(QStringLiteral("ana@medicos.example"))[0].enviado);

    // Once the dialog is hidden, the pending change runs; the menu form goes and takes its child
    // dialog with it.
    dialog->hide();
    QTRY_VERIFY(qobject_cast<TformRegistro*>(principal.contenedor()->currentForm()));
    QVERIFY(!dialog);
}

void TestDlgGestorPedidos::forwardingKioskForwardsAndMailsNothing()
{
    addPhysician(QStringLiteral("Ana"), QStringLiteral("Abad"));
    addOrder(Reference1);
    addOrder(Monograph, QVariant());
    addPhysician(QStringLiteral("Bruno"), QStringLiteral("Benítez"));
    addOrder(Reference2);
    // A server that is off: its port refuses connections.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    Forwarder forwarder(m_datos->DBconexion().connectionString(),
                        {QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial "
                                        "Catalog=corvana;User ID=corvana;")
                             .arg(port),
                         3600});
    QSignalSpy reported(&forwarder, &Forwarder::statusChanged);
    forwarder.start();
    // Waits up to 20 s for the forwarder's first status report.
    QVERIFY(reported.wait(20000));

    MessageDialog mensaje;
    TdlgGestorPedidos dialog(mensaje, visit(&forwarder), nullptr);
    dialog.show();
    ForwardPanel* panel = dialog.pnlReenvio();
    QVERIFY(panel && panel->isVisible());
    QVERIFY(dialog.suiButton1()->isHidden());
    QCOMPARE(panel->lblPendientes()->text(),
             QStringLiteral("Esperan para reenviarse al servidor: 2 médicos y 3 pedidos."));
    QCOMPARE(panel->lblContacto()->text(),
             QStringLiteral("Todavía no se ha contactado con el servidor. Ahora no responde; se "
                            "sigue intentando."));

    // "Reenviar ahora" tries at once, without waiting for the interval.
    reported.clear();
    QTest::mouseClick(panel->btnReenviar(), Qt::LeftButton);
    QVERIFY(reported.wait(20000));
    // The report from "Reenviar ahora" still fails, since the port is closed.
    QVERIFY(reported.last().at(0).value<ForwardStatus>().failing);

    // The sending is not offered, and even asked for sends nothing: the
    // server mails what this kiosk forwards.
    const int connections = m_server.counter("connections");
    // The hidden button is clicked directly; nothing may be mailed or marked.
    dialog.suiButton1()->click();
    QVERIFY(m_errors.isEmpty());
    QCOMPARE(m_server.counter("connections"), connections);
    for (const StoredOrder& order : storedOrders(QStringLiteral("ana@medicos.example")))
        QVERIFY(!order.enviado);
}

void TestDlgGestorPedidos::forwardingStatusShown_data()
{
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("orders");
    QTest::addColumn<QDateTime>("contact");
    QTest::addColumn<bool>("failing");
    QTest::addColumn<QString>("pending");
    QTest::addColumn<QString>("contactText");
    // toUTC keeps the same instant; the expected text shows 09:05:07, the local time it was built
    // from.
    const QDateTime at = QDateTime(QDate(2026, 5, 14), QTime(9, 5, 7)).toUTC();
    QTest::newRow("all forwarded")
        << 0 << 0 << at << false << "No queda nada por reenviar al servidor."
        << "Último contacto con el servidor: 14/05/2026 09:05:07.";
    // Counts of one take the singular forms.
    QTest::newRow("one and one") << 1 << 1 << at << true
                                 << "Esperan para reenviarse al servidor: 1 médico y 1 pedido."
                                 << "Último contacto con el servidor: 14/05/2026 09:05:07. Ahora "
                                    "no responde; se sigue intentando.";
    // Zero physicians leaves out the physician part, and an invalid contact reads as never
    // contacted.
    QTest::newRow("orders of a physician forwarded before")
        << 0 << 4 << QDateTime() << false << "Esperan para reenviarse al servidor: 4 pedidos."
        << "Todavía no se ha contactado con el servidor.";
}

void TestDlgGestorPedidos::forwardingStatusShown()
{
    QFETCH(int, users);
    QFETCH(int, orders);
    QFETCH(QDateTime, contact);
    QFETCH(bool, failing);
    QFETCH(QString, pending);
    QFETCH(QString, contactText);
    // Not started, and built with an empty second argument; the statuses are emitted by hand.
    Forwarder forwarder(m_datos->DBconexion().connectionString(), {});
    MessageDialog mensaje;
    TdlgGestorPedidos dialog(mensaje, visit(&forwarder), nullptr);
    // The labels are read right after the emit, so the panel must update within the emit itself.
    emit forwarder.statusChanged(ForwardStatus{users, orders, contact, failing});
    QCOMPARE(dialog.pnlReenvio()->lblPendientes()->text(), pending);
    QCOMPARE(dialog.pnlReenvio()->lblContacto()->text(), contactText);
}

QTEST_MAIN(TestDlgGestorPedidos)
#include "tst_dlggestorpedidos.moc"
