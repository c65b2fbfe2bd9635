/*
 * Runs the built corvana-dispatch as a separate process against a temporary program folder, a test
 * database (an SQLite file or the PostgreSQL test server) and an SMTP test server whose faults are
 * set by a JSON control object. init builds the folder, opens the test's own database connection
 * and writes CONF.INI. seed fills users and orders, start and finish launch a run and collect its
 * exit code and output, and sentOrders, countMails and physicianId read the results back from the
 * database and the mail server. The tests check exit codes 0, 1 and 2, the printed summary, and
 * that every order reaches exactly one mail even with two dispatchers, a killed dispatcher or cut
 * database sessions.
 */
#include "core/CorvanaError.h"
#include "data/Database.h"
#include "privacy/Tombstones.h"

#include "support/TcpProxy.h"
#include "support/TestDatabase.h"
#include "support/smtp_fixture.h"
#include "support/TestPaths.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The second pending order of every seeded physician; countMails does not count it as a reference,
// so it only shows up in the physician's own documents mail.
const QString kMonograph = QStringLiteral("**MonoGrafía de Verolax**");
// Same address as InfoEMail in writeConf; countMails treats a mail whose first recipient is this
// address as a references mail.
const QString kInfo = QStringLiteral("info@laboratorio.example");

// Different for each physician, so countMails can tell which references a mail carried.
QString reference(int physician)
{
    return QStringLiteral("Referencia del médico %1").arg(physician);
}

QString address(int physician)
{
    return QStringLiteral("medico%1@hospital.example").arg(physician);
}

// Exit code and standard output of one run of the program.
struct Run
{
    // Stays -1 when the process crashed, was killed, or was still running when finish gave up
    // waiting.
    int exitCode = -1;
    QString out;
};

} // namespace

// corvana-dispatch as a server runs it: a program folder with its CONF.INI,
// a real database (SQLite, or the PostgreSQL test server) and the SMTP test
// server.
class TestDispatch final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void exitCodes_data();
    void exitCodes();
    void twoDispatchersAtOnce();
    void installedProgramMailsTheUsersRequests();
    void heldPhysicianNamedInSummary();
    void forgottenAddress_data();
    void forgottenAddress();
    void crashResendsNothingAccepted();
    void connectionsCutAtRandom();
    void silentDatabaseServer();

private:
    // Rewrites CONF.INI from scratch; a wrong password makes the SMTP test server refuse the
    // login.
    void writeConf(const QByteArray& password = "s3creto");
    // Physicians 0 to count - 1, each with a reference and the monograph
    // pending; every tenth has one more reference sent long ago.
    void seed(int count);
    // The caller owns the returned process and hands it to finish, which deletes it.
    QProcess*
    start(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) const;
    Run finish(QProcess* process) const;
    int sentOrders();
    static int sentOrders(Database& database);
    qint64 physicianId(int physician);
    void expireClaims();
    // How many mails carried each reference, and each physician's documents.
    void countMails(int physicians, QHash<QString, int>* references,
                    QHash<QString, int>* documents) const;

    // Started once in initTestCase and reset before every test.
    SmtpTestServer m_server;
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Database> m_database;
    // A fixed past date for the seeded "Enviada antes" orders, so twoDispatchersAtOnce can tell
    // they were not marked again.
    QDateTime m_longAgo = QDateTime(QDate(2020, 3, 4), QTime(10, 0));
};

void TestDispatch::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY(QFile::exists((testpaths::distDir() + QStringLiteral("/corvana-dispatch"))));
}

void TestDispatch::init()
{
    // Every test starts from a reset server with no fault control set.
    m_server.reset();
    m_server.setControl({});
    m_program = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_program->path()).mkpath(QStringLiteral("DAT")));
    QFile pdf(m_program->filePath(QStringLiteral("DAT/monoVerolax.pdf")));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4 monografía");
    pdf.close();
    m_db = std::make_unique<TestDatabase>();
    // Fails here rather than later when the database server is not reachable.
    QVERIFY2(m_db->isValid(), "no test database (is the PostgreSQL fixture running?)");
    m_database = std::make_unique<Database>();
    m_database->setConnectionString(m_db->connectionString());
    // The test's own connection, used to seed and read back; the dispatcher opens its own from
    // CONF.INI.
    m_database->open();
    writeConf();
}

void TestDispatch::cleanup()
{
    // The connection is closed before the test database and the folder it may live in are removed.
    m_database.reset();
    m_db.reset();
    m_program.reset();
}

void TestDispatch::writeConf(const QByteArray& password)
{
    QFile file(m_program->filePath(QStringLiteral("DAT/CONF.INI")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One key a line, as CONF.INI is written.
    QByteArray connection;
    // Each part of the connection string becomes its own line: "Provider=SQLite;Data Source=/x;"
    // is written as "Provider=SQLite;" and "Data Source=/x;", each ending in CRLF.
    for (const QString& part : m_db->connectionString().split(u';', Qt::SkipEmptyParts))
        connection += part.toUtf8() + ";\r\n";
    file.write("[CONEXION]\r\n" + connection +
               "\r\n[MAIL]\r\nHOST=127.0.0.1\r\nPORT=" + QByteArray::number(m_server.port()) +
               "\r\nTLS=no\r\nUsername=corvana\r\nPassword=" + password +
               "\r\nInfoEMail=info@laboratorio.example\r\n"
               "[GENERAL]\r\nDelegadoEMail=luis@laboratorio.example\r\n");
}

void TestDispatch::seed(int count)
{
    m_database->write([&] {
        for (int i = 0; i < count; ++i) {
            QSqlQuery user = m_database->prepare(
                QStringLiteral("INSERT INTO Usuarios (Nombre, Apellido1, Apellido2, Email) VALUES "
                               "(?, ?, 'Gil', ?) RETURNING IdUsuario"));
            user.addBindValue(QStringLiteral("Médico"));
            // Zero-padded to four digits: physician 1 becomes Apellido0001, the name the
            // debug-logging row expects in the output.
            user.addBindValue(QStringLiteral("Apellido%1").arg(i, 4, 10, QLatin1Char('0')));
            user.addBindValue(address(i));
            m_database->exec(user);
            QVERIFY(user.next());
            const QVariant id = user.value(0);
            // Two pending orders per physician, so seed(3) leaves 6 orders for the dispatcher to
            // send.
            for (const QString& pedido : {reference(i), kMonograph}) {
                QSqlQuery order = m_database->prepare(
                    QStringLiteral("INSERT INTO Orders (idUsuario, Pedido) VALUES (?, ?)"));
                order.addBindValue(id);
                order.addBindValue(pedido);
                m_database->exec(order);
            }
            // Physicians 0, 10, 20 and so on get a third order already marked sent at m_longAgo;
            // sentOrders leaves these out by their Pedido text.
            if (i % 10 == 0) {
                QSqlQuery sent = m_database->prepare(QStringLiteral(
                    "INSERT INTO Orders (idUsuario, Pedido, Enviado, Fecha) VALUES (?, ?, ?, ?)"));
                sent.addBindValue(id);
                sent.addBindValue(QStringLiteral("Enviada antes"));
                sent.addBindValue(true);
                sent.addBindValue(m_longAgo);
                m_database->exec(sent);
            }
        }
    });
}

QProcess* TestDispatch::start(const QProcessEnvironment& env) const
{
    auto* process = new QProcess;
    process->setProcessEnvironment(env);
    process->setProgram((testpaths::distDir() + QStringLiteral("/corvana-dispatch")));
    process->setArguments(
        {QStringLiteral("--conf"), m_program->filePath(QStringLiteral("DAT/CONF.INI"))});
    // Merged, so Run::out holds standard output and standard error together.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start();
    return process;
}

Run TestDispatch::finish(QProcess* process) const
{
    Run run;
    // Waits up to four minutes; a process still running after that keeps exitCode at -1.
    if (process->state() != QProcess::NotRunning)
        process->waitForFinished(240000);
    // A crash gives CrashExit, which also leaves exitCode at -1.
    if (process->state() == QProcess::NotRunning && process->exitStatus() == QProcess::NormalExit)
        run.exitCode = process->exitCode();
    // Read after the process ended, so the whole merged output is there before it is deleted.
    run.out = QString::fromUtf8(process->readAll());
    delete process;
    return run;
}

int TestDispatch::sentOrders()
{
    return sentOrders(*m_database);
}

int TestDispatch::sentOrders(Database& database)
{
    QSqlQuery count = database.prepare(
        QStringLiteral("SELECT COUNT(*) FROM Orders WHERE Enviado = ? AND Pedido <> ?"));
    count.addBindValue(true);
    count.addBindValue(QStringLiteral("Enviada antes"));
    database.exec(count);
    // Counts only orders the dispatcher marked sent; -1 if the query returned no row.
    return count.next() ? count.value(0).toInt() : -1;
}

void TestDispatch::exitCodes_data()
{
    QTest::addColumn<QJsonObject>("control");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("withConf");
    QTest::addColumn<QString>("loggingRules");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("said");
    // Physician 1's address refused: his references still go to the info address, so only his
    // documents order stays pending, 6 - 1 = 5 sent, and the run ends with code 2.
    const QJsonObject refuseSecond{{QStringLiteral("reject_rcpt"), QJsonArray{address(1)}}};
    QTest::newRow("everything sent") << QJsonObject{} << QByteArray("s3creto") << true << QString()
                                     << 0 << 6 << "Envíos pendientes enviados";
    QTest::newRow("a refused address is skipped, named by its mask")
        << refuseSecond << QByteArray("s3creto") << true << QString() << 2 << 5
        << "- 1 médico cuya dirección rechazó el servidor de correo: m***@h***.example";
    QTest::newRow("debug logging names the physician")
        << refuseSecond << QByteArray("s3creto") << true
        << QStringLiteral("corvana.mail.debug=true") << 2 << 5
        << "- Médico Apellido0001 Gil: El servidor de correo 127.0.0.1 rechazó la dirección";
    // A refused login ends the run with code 1 before any order is marked.
    QTest::newRow("login refused stops the run") << QJsonObject{} << QByteArray("mala") << true
                                                 << QString() << 1 << 0 << "no aceptó el usuario";
    QTest::newRow("no CONF.INI") << QJsonObject{} << QByteArray("s3creto") << false << QString()
                                 << 1 << 0 << "No se encuentra el archivo de configuración";
}

// What a run prints goes to a server's journal: no physician's name nor
// address unless debug logging is on.
void TestDispatch::exitCodes()
{
    QFETCH(QJsonObject, control);
    QFETCH(QByteArray, password);
    QFETCH(bool, withConf);
    QFETCH(QString, loggingRules);
    QFETCH(int, exitCode);
    QFETCH(int, sent);
    QFETCH(QString, said);
    seed(3);
    writeConf(password);
    if (!withConf)
        QVERIFY(QFile::remove(m_program->filePath(QStringLiteral("DAT/CONF.INI"))));
    m_server.setControl(control);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Empty in most rows; the debug row turns on the category under which the output names the
    // physician.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);

    const Run run = finish(start(env));
    QVERIFY2(run.out.contains(said), qPrintable(run.out));
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(sentOrders(), sent);
    // Only with logging off must the output hold no surname and no physician address.
    if (loggingRules.isEmpty()) {
        QVERIFY2(!run.out.contains(QLatin1String("Apellido")), qPrintable(run.out));
        QVERIFY2(!run.out.contains(QLatin1String("@hospital.example")), qPrintable(run.out));
    }
}

void TestDispatch::twoDispatchersAtOnce()
{
    if (!TestDatabase::isPostgres())
        QSKIP("many dispatchers share a PostgreSQL server");
    constexpr int physicians = 200;
    seed(physicians);
    // One second back, so dates stored in the same second as the start still satisfy fecha >=
    // before.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    QProcess* first = start();
    QProcess* second = start();
    // Both run at the same time; finish only waits for each in turn.
    const Run one = finish(first);
    const Run two = finish(second);
    // A physician the other was still sending at the end is named, and the
    // exit status says so.
    for (const Run& run : {one, two}) {
        // Code 2 is accepted only together with the message that another dispatcher held a
        // physician.
        QVERIFY2(run.exitCode == 0 || (run.exitCode == 2 &&
                                       run.out.contains(QStringLiteral("que estaba enviando otro "
                                                                       "despachador"))),
                 qPrintable(run.out));
    }

    // Every order in exactly one mail: each reference once to the
    // department, each physician's documents once to him.
    QHash<QString, int> references;
    QHash<QString, int> documents;
    countMails(physicians, &references, &documents);
    // 200 distinct references and 200 distinct physician recipients, each counted exactly once
    // below.
    QCOMPARE(references.size(), physicians);
    QCOMPARE(documents.size(), physicians);
    for (int count : std::as_const(references))
        QCOMPARE(count, 1);
    for (int count : std::as_const(documents))
        QCOMPARE(count, 1);

    // Each marked once, now; what was sent long ago keeps its date.
    QCOMPARE(sentOrders(), 2 * physicians);
    QSqlQuery dates = m_database->prepare(QStringLiteral("SELECT Pedido, Fecha FROM Orders"));
    m_database->exec(dates);
    while (dates.next()) {
        const QDateTime fecha = dates.value(1).toDateTime();
        // Orders sent long ago must keep m_longAgo; every other order must carry a date from this
        // run.
        if (dates.value(0).toString() == QLatin1String("Enviada antes"))
            QCOMPARE(fecha, m_longAgo);
        else
            QVERIFY2(fecha >= before, qPrintable(fecha.toString(Qt::ISODate)));
    }
}

void TestDispatch::installedProgramMailsTheUsersRequests()
{
    if (TestDatabase::isPostgres())
        QSKIP("the user's own database is a file");
    // A program folder nobody may write, as a package installs it: the
    // kiosk kept its requests in the user's data folder, and CONF.INI names
    // no database.
    seed(2);
    QTemporaryDir home;
    const QString userDatabase = home.filePath(QStringLiteral("Corvana/KMX/ORDERS.DB"));
    QVERIFY(QDir().mkpath(QFileInfo(userDatabase).absolutePath()));
    // The test's connection is released before the SQLite file is copied to the user's data
    // folder.
    m_database.reset();
    QVERIFY(QFile::copy(m_db->file(), userDatabase));
    QFile conf(m_program->filePath(QStringLiteral("DAT/CONF.INI")));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QByteArray text = conf.readAll();
    conf.close();
    // Removing the file path leaves the data source empty, so the dispatcher has to find
    // Corvana/KMX/ORDERS.DB under XDG_DATA_HOME.
    text.replace(m_db->file().toUtf8(), QByteArray());
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write(text);
    conf.close();
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // The write bit is taken off the program folder; the guard gives it back so the temporary
    // folder can still be removed.
    QVERIFY(QFile::setPermissions(m_program->path(), readOnly));
    const auto restore = qScopeGuard(
        [&] { QFile::setPermissions(m_program->path(), readOnly | QFile::WriteOwner); });

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    const Run run = finish(start(env));
    QVERIFY2(run.exitCode == 0, qPrintable(run.out));
    Database user;
    user.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=%1;").arg(userDatabase));
    user.open();
    // Two physicians with two orders each, all marked in the user's copy.
    QCOMPARE(sentOrders(user), 4);
}

qint64 TestDispatch::physicianId(int physician)
{
    QSqlQuery query =
        m_database->prepare(QStringLiteral("SELECT IdUsuario FROM Usuarios WHERE Email = ?"));
    query.addBindValue(address(physician));
    m_database->exec(query);
    // -1 when no user has the address, as after an erasure.
    return query.next() ? query.value(0).toLongLong() : -1;
}

void TestDispatch::expireClaims()
{
    // What the time does to the claims of a dispatcher that died.
    QSqlQuery expire = m_database->prepare(QStringLiteral("UPDATE EnviosEnCurso SET Hasta = 0"));
    m_database->exec(expire);
}

void TestDispatch::countMails(int physicians, QHash<QString, int>* references,
                              QHash<QString, int>* documents) const
{
    for (const QJsonObject& mail : m_server.messages()) {
        QStringList to;
        for (const QJsonValue& value : mail.value(QLatin1String("rcpt_tos")).toArray())
            to.append(value.toString());
        const QString body = mail.value(QLatin1String("body")).toString();
        // The first recipient decides the kind of mail; a mail with no recipients is not expected.
        if (to.first() == kInfo) {
            for (int i = 0; i < physicians; ++i) {
                // The newline stops "Referencia del médico 1" from matching inside "Referencia del
                // médico 10".
                if (body.contains(reference(i) + u'\n'))
                    ++(*references)[reference(i)];
            }
        } else {
            // Keyed by the physician's address, so a second documents mail to him raises the count
            // to 2.
            ++(*documents)[to.first()];
        }
    }
}

void TestDispatch::heldPhysicianNamedInSummary()
{
    seed(3);
    // Another dispatcher is sending physician 1 (or died doing so, a
    // moment ago).
    QSqlQuery claim = m_database->prepare(QStringLiteral(
        "INSERT INTO EnviosEnCurso (IdUsuario, Despachador, Hasta) VALUES (?, 'otro/1/x', ?)"));
    claim.addBindValue(physicianId(1));
    claim.addBindValue(QDateTime::currentSecsSinceEpoch() + 3600);
    m_database->exec(claim);

    const Run run = finish(start());
    // Physician 1 is left with both his orders pending, 6 - 2 = 4 sent, and the run ends with code
    // 2.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.out.contains(QStringLiteral(
                 "- 1 médico que estaba enviando otro despachador: m***@h***.example")),
             qPrintable(run.out));
    // The summary may show only the masked address.
    QVERIFY2(!run.out.contains(address(1)), qPrintable(run.out));
    QCOMPARE(sentOrders(), 4);
}

void TestDispatch::forgottenAddress_data()
{
    QTest::addColumn<int>("registeredHours"); // after the erasure; 0: no moment
    QTest::addColumn<bool>("mailed");
    // 0 leaves FechaRegistro unset.
    QTest::newRow("stored again by an import") << 0 << false;
    // Registered 30 hours before the erasure, so the record is older than it and is not mailed.
    QTest::newRow("an old copy forwarded by a kiosk") << -30 << false;
    QTest::newRow("registered again at a stand since") << 2 << true;
}

// A physician whose address was forgotten comes back into the table: he is
// erased when the dispatcher comes to him, and nothing is mailed, unless he
// registered again after his erasure.
void TestDispatch::forgottenAddress()
{
    QFETCH(int, registeredHours);
    QFETCH(bool, mailed);
    seed(3);
    // The erasure happened a day ago.
    const QDateTime erased = QDateTime::currentDateTimeUtc().addDays(-1);
    Tombstones tombstones(*m_database);
    tombstones.ensureTable();
    // Stored in upper case, so the dispatcher has to match the tombstone without regard to case.
    tombstones.add(address(1).toUpper(), erased);
    if (registeredHours != 0) {
        // The column is added only when the schema lacks it.
        if (!m_database->hasColumn(QStringLiteral("Usuarios"), QStringLiteral("FechaRegistro"))) {
            QSqlQuery alter(m_database->handle());
            QVERIFY(
                alter.exec(QStringLiteral("ALTER TABLE Usuarios ADD COLUMN FechaRegistro TEXT")));
        }
        QSqlQuery set = m_database->prepare(
            QStringLiteral("UPDATE Usuarios SET FechaRegistro = ? WHERE IdUsuario = ?"));
        // UTC text such as the erasure time plus 2 hours in the last row.
        set.addBindValue(erased.addSecs(registeredHours * 3600)
                             .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")));
        set.addBindValue(physicianId(1));
        m_database->exec(set);
    }

    const Run run = finish(start());
    QVERIFY2(run.exitCode == 0, qPrintable(run.out));
    QHash<QString, int> references;
    QHash<QString, int> documents;
    countMails(3, &references, &documents);
    QCOMPARE(references.contains(reference(1)), mailed);
    QCOMPARE(documents.contains(address(1)), mailed);
    // Without physician 1, only the references of physicians 0 and 2 reach the info address.
    QCOMPARE(references.size(), mailed ? 3 : 2);
    // The physician is deleted from Usuarios when he is not mailed.
    QCOMPARE(physicianId(1) > 0, mailed);
    // Four orders for the two other physicians, six when physician 1 is mailed too.
    QCOMPARE(sentOrders(), mailed ? 6 : 4);
}

void TestDispatch::crashResendsNothingAccepted()
{
    // One physician, two mails; each reply to the end of data comes late.
    seed(1);
    // Every reply to the end of data comes two seconds late.
    m_server.setControl({{QStringLiteral("delay"), 2}});
    QProcess* process = start();
    // Her references mail was accepted and marked at once, on its own.
    QTRY_COMPARE_WITH_TIMEOUT(sentOrders(), 1, 30000);
    QCOMPARE(m_server.messages().size(), 1);
    // Her documents mail is on its way and holds no lock: a kiosk registers.
    m_database->setBusyTimeout(300);
    m_database->write([&] {
        QSqlQuery kiosk = m_database->prepare(QStringLiteral(
            "INSERT INTO Usuarios (Nombre, Email) VALUES ('Kiosco', 'kiosco@hospital.example')"));
        m_database->exec(kiosk);
    });
    // The dispatcher dies before the documents mail is accepted.
    process->kill();
    QVERIFY(process->waitForFinished(10000));
    delete process;
    // No delay for the following runs.
    m_server.setControl({});

    // Her claim outlives it: the next run leaves her and says so.
    Run run = finish(start());
    // The dead dispatcher's claim is still valid, so this run leaves her and ends with code 2.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.out.contains(QStringLiteral("que estaba enviando otro despachador")),
             qPrintable(run.out));
    // Once it ran out, only what was not accepted goes.
    expireClaims();
    run = finish(start());
    QVERIFY2(run.exitCode == 0, qPrintable(run.out));
    QHash<QString, int> references;
    QHash<QString, int> documents;
    countMails(1, &references, &documents);
    // The references mail was not sent again after the kill, and the documents went exactly once
    // in the last run.
    QCOMPARE(references.value(reference(0)), 1);
    QCOMPARE(documents.value(address(0)), 1);
    QCOMPARE(sentOrders(), 2);
}

void TestDispatch::connectionsCutAtRandom()
{
    if (!TestDatabase::isPostgres())
        QSKIP("server sessions to end");
    constexpr int physicians = 30;
    seed(physicians);
    // A short delay on every mail makes each run last long enough for sessions to be cut during
    // it.
    m_server.setControl({{QStringLiteral("delay"), 0.1}});

    // The server ends every session of the database but the killer's, at
    // random moments, while two dispatchers send.
    QTimer killer;
    killer.setSingleShot(true);
    int kills = 0;
    // Each shot ends every session on the database except the test's own, then rearms itself 100
    // to 499 ms later.
    killer.callOnTimeout([&] {
        QSqlQuery kill(m_database->handle());
        kill.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                 "datname = current_database() AND pid <> pg_backend_pid()"));
        ++kills;
        killer.start(QRandomGenerator::global()->bounded(100, 500));
    });
    for (int round = 0; round < 3; ++round) {
        QProcess* first = start();
        QProcess* second = start();
        killer.start(QRandomGenerator::global()->bounded(100, 500));
        // Both dispatchers must have ended before the killer stops, so every session they open can
        // be cut.
        QTRY_VERIFY_WITH_TIMEOUT(first->state() == QProcess::NotRunning &&
                                     second->state() == QProcess::NotRunning,
                                 240000);
        killer.stop();
        finish(first);
        finish(second);
    }
    qInfo() << kills << "times every session was ended," << m_server.messages().size() << "mails";

    // At most once while the sessions were cut.
    QHash<QString, int> references;
    QHash<QString, int> documents;
    countMails(physicians, &references, &documents);
    // Some orders may still be pending here; only a second mail for the same order is a failure.
    for (auto it = references.cbegin(); it != references.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key() + QStringLiteral(" while cut")));
    for (auto it = documents.cbegin(); it != documents.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key() + QStringLiteral(" while cut")));

    // A clean run, once what died has run out: exactly once.
    expireClaims();
    m_server.setControl({});
    const Run run = finish(start());
    QVERIFY2(run.exitCode == 0, qPrintable(run.out));
    references.clear();
    documents.clear();
    countMails(physicians, &references, &documents);
    QCOMPARE(references.size(), physicians);
    QCOMPARE(documents.size(), physicians);
    for (auto it = references.cbegin(); it != references.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));
    for (auto it = documents.cbegin(); it != documents.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));
    QCOMPARE(sentOrders(), 2 * physicians);
}

void TestDispatch::silentDatabaseServer()
{
    if (!TestDatabase::isPostgres())
        QSKIP("a server that stops answering");
    // The dispatcher reaches the server through a proxy that stops
    // forwarding while her references mail goes: its default bounds apply.
    seed(1);
    // The address ends in ":port"; the proxy forwards to that port.
    const QString address = TestDatabase::postgresAddress();
    TcpProxy proxy(address.mid(address.lastIndexOf(u':') + 1).toInt());
    QVERIFY(proxy.port() > 0);
    QFile file(m_program->filePath(QStringLiteral("DAT/CONF.INI")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray conf = file.readAll();
    file.close();
    // CONF.INI now points at the proxy instead of the database server.
    conf.replace(address.toUtf8(), "127.0.0.1:" + QByteArray::number(proxy.port()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(conf);
    file.close();
    m_server.setControl({{QStringLiteral("delay"), 1}});

    const int connections = m_server.counter("connections");
    QProcess* process = start();
    // A new SMTP connection shows a mail is under way; only then does the proxy stop forwarding.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.counter("connections") > connections, 30000);
    QVERIFY(proxy.stall());
    QElapsedTimer clock;
    clock.start();
    const Run run = finish(process);
    qInfo() << "the dispatcher gave up" << clock.elapsed() << "ms after the server went silent";
    // The run gives up with code 1 and says the database connection was lost.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains(
                 QStringLiteral("Se ha perdido la conexión con el servidor de base de datos")),
             qPrintable(run.out));
}

QTEST_GUILESS_MAIN(TestDispatch)
#include "tst_dispatch.moc"
