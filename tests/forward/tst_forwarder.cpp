#include "core/CorvanaError.h"
#include "data/ConnectionString.h"
#include "data/Database.h"
#include "data/ServerLock.h"
#include "forward/ForwardLedger.h"
#include "forward/Forwarder.h"
#include "privacy/ConsentWithdrawal.h"
#include "privacy/Erasure.h"

#include "ForwardSpy.h"
#include "KioskFixture.h"
#include "support/TcpProxy.h"
#include "support/TestDatabase.h"
#include "support/TestPaths.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <functional>

class TestForwarder final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void oldDatabaseWhileServerDownThenUp();
    void cutOrStallInMidBatch_data();
    void cutOrStallInMidBatch();
    void killedAtAnyMoment();
    void twoKiosksOfflineWithOnePhysician();

private:
    ServerSettings server(int port) const;
    QSqlDatabase serverDirect(const QString& name) const { return m_server->direct(name); }

    std::unique_ptr<TestDatabase> m_server;
    std::unique_ptr<TcpProxy> m_proxy;
};

void TestForwarder::initTestCase()
{
    // Thousands of orders are stored to set the tests up.
    QLoggingCategory::setFilterRules(
        QStringLiteral("corvana.visit.info=false\ncorvana.privacy.info=false"));
    if (!TestDatabase::isPostgres())
        QSKIP("forwarding needs the PostgreSQL test server (the _postgres run)");
}

void TestForwarder::init()
{
    m_server = std::make_unique<TestDatabase>();
    QVERIFY(m_server->isValid());
    const QString address = TestDatabase::postgresAddress();
    m_proxy =
        std::make_unique<TcpProxy>(address.mid(address.lastIndexOf(QLatin1Char(':')) + 1).toInt());
    QVERIFY(m_proxy->port() > 0);
}

void TestForwarder::cleanup()
{
    m_proxy.reset();
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(QLatin1String("view")))
            QSqlDatabase::removeDatabase(name);
    }
    m_server.reset();
}

ServerSettings TestForwarder::server(int port) const
{
    return serverThrough(*m_server, port);
}

void TestForwarder::oldDatabaseWhileServerDownThenUp()
{
    // A kiosk's database from before the identities, with a signature.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ORDERS.DB"));
    const QByteArray signature(3000, '\x7f');
    {
        QSqlDatabase old =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        old.setDatabaseName(file);
        QVERIFY(old.open());
        QSqlQuery query(old);
        QVERIFY(query.exec(QStringLiteral(
            "CREATE TABLE Usuarios (IdUsuario INTEGER PRIMARY KEY AUTOINCREMENT, Nombre TEXT, "
            "Apellido1 TEXT, Apellido2 TEXT, Email TEXT, especialidad TEXT, nEspecialidad "
            "INTEGER, Provincia TEXT, nProvincia INTEGER, Firma BLOB)")));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE Orders (IdOrder INTEGER PRIMARY KEY "
                                          "AUTOINCREMENT, idUsuario INTEGER, Pedido TEXT, Enviado "
                                          "BOOLEAN, Fecha DATETIME)")));
        QVERIFY(query.prepare(
            QStringLiteral("INSERT INTO Usuarios (Nombre, Email, Firma) VALUES (?, ?, ?)")));
        for (int i = 1; i <= 3; ++i) {
            query.addBindValue(QStringLiteral("Médico %1").arg(i));
            query.addBindValue(QStringLiteral("M%1@Hospital.example").arg(i));
            query.addBindValue(signature);
            QVERIFY(query.exec());
        }
        // The last order was mailed by the kiosk itself before: it stays sent.
        QVERIFY(query.exec(QStringLiteral(
            "INSERT INTO Orders (idUsuario, Pedido, Enviado, Fecha) VALUES (1, 'a', NULL, NULL), "
            "(1, '**MonoGrafía de Verolax**', NULL, NULL), (2, 'b', 0, NULL), (3, 'c', NULL, "
            "NULL), (3, 'd', 1, '2026-03-01T10:00:00.000Z')")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    LogCapture log;
    QVERIFY(m_proxy->down());
    Forwarder forwarder(QStringLiteral("Provider=SQLite;Data Source=%1;").arg(file),
                        server(m_proxy->port()));
    forwarder.setOperationTimeout(4000);
    QSignalSpy spy(&forwarder, &Forwarder::statusChanged);
    forwarder.start();
    QVERIFY(waitFor(spy, [](const ForwardStatus& s) { return s.failing; }));
    QCOMPARE(forwarder.status().pendingUsers, 3);
    QCOMPARE(forwarder.status().pendingOrders, 5);
    QVERIFY(!forwarder.status().lastContact.isValid());
    spy.clear();
    forwarder.forwardNow();
    QVERIFY(waitFor(spy, [](const ForwardStatus& s) { return s.failing; }));
    QCOMPARE(log.count(QStringLiteral("forwarding to the server fails")), 1);

    QVERIFY(m_proxy->up());
    spy.clear();
    forwarder.forwardNow();
    QVERIFY(waitFor(spy, allForwarded));
    QVERIFY(forwarder.status().lastContact.isValid());
    spy.clear();
    forwarder.forwardNow();
    QVERIFY(waitFor(spy, allForwarded));
    QCOMPARE(log.count(QStringLiteral("forwarding to the server works again")), 1);
    QCOMPARE(log.count(QStringLiteral("forwarding to the server fails")), 1);
    for (const QString& line : log.lines()) {
        QVERIFY2(!line.contains(QLatin1Char('@')) && !line.contains(QLatin1String("Médico")),
                 qPrintable(line));
    }

    const ServerView view(serverDirect(QStringLiteral("view-old")));
    QVERIFY(view.everyRowOnce());
    QCOMPARE(view.count(QStringLiteral("SELECT COUNT(*) FROM Usuarios")), 3);
    const QMultiHash<QString, QString> expected{
        {"m1@hospital.example", "a"},
        {"m1@hospital.example", "**MonoGrafía de Verolax**"},
        {"m2@hospital.example", "b"},
        {"m3@hospital.example", "c"},
        {"m3@hospital.example", "d"}};
    QVERIFY(sameOrders(view.orders(), expected));
    QCOMPARE(view.count(QStringLiteral("SELECT COUNT(*) FROM Orders WHERE Enviado")), 1);
    QCOMPARE(view.count(QStringLiteral("SELECT COUNT(*) FROM Usuarios WHERE length(Firma) = 3000 "
                                       "AND IdGlobal IS NOT NULL")),
             3);
}

void TestForwarder::cutOrStallInMidBatch_data()
{
    QTest::addColumn<bool>("stall");
    QTest::newRow("cut") << false;
    QTest::newRow("stall") << true;
}

void TestForwarder::cutOrStallInMidBatch()
{
    QFETCH(bool, stall);
    Kiosk kiosk;
    kiosk.fill(QStringLiteral("k"), 450, 2);
    // Another kiosk's forwarder holds the server's turn: this one waits in
    // the middle of its first batch's transaction.
    QSqlDatabase other = serverDirect(QStringLiteral("view-other"));
    QSqlQuery turn(other);
    QVERIFY(turn.exec(QStringLiteral("SELECT pg_advisory_lock(%1)")
                          .arg(ServerLock::keys(ServerLock::Kind::WritersTurn))));

    Forwarder forwarder(kiosk.connectionString(), server(m_proxy->port()));
    forwarder.setOperationTimeout(6000);
    QSignalSpy spy(&forwarder, &Forwarder::statusChanged);
    forwarder.start();
    const ServerView view(other);
    QTRY_VERIFY_WITH_TIMEOUT(view.count(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE "
                                                       "locktype = 'advisory' AND NOT granted")) ==
                                 1,
                             20000);
    QVERIFY(stall ? m_proxy->stall() : m_proxy->cut());
    QVERIFY(turn.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)")
                          .arg(ServerLock::keys(ServerLock::Kind::WritersTurn))));
    QVERIFY(waitFor(spy, [](const ForwardStatus& s) { return s.failing; }));
    QCOMPARE(forwarder.status().pendingUsers, 450);

    if (stall)
        QVERIFY(m_proxy->resume());
    spy.clear();
    forwarder.forwardNow();
    QVERIFY(waitFor(spy, allForwarded));
    QVERIFY(view.everyRowOnce());
    QCOMPARE(view.count(QStringLiteral("SELECT COUNT(*) FROM Usuarios")), 450);
    QVERIFY(sameOrders(view.orders(), kiosk.orders()));
}

void TestForwarder::killedAtAnyMoment()
{
    Kiosk kiosk;
    kiosk.fill(QStringLiteral("kill"), 700, 3);
    ForwardLedger(kiosk.data().DBconexion()).prepare();
    const QString serverConnection = server(0).connectionString;
    const auto startChild = [&](QProcess& child) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("corvana.forward.debug=true"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(testpaths::dir("FORWARD_CHILD"), {kiosk.connectionString(), serverConnection});
        return child.waitForStarted();
    };
    const ServerView view(serverDirect(QStringLiteral("view-kill")));

    // Killed after the server committed a batch and before the kiosk marked
    // it: the kiosk's database is locked by another writer then.
    int windows = 0;
    const auto killInWindow = [&](const QByteArray& committed) {
        QSqlDatabase locker = QSqlDatabase::addDatabase(
            QStringLiteral("QSQLITE"), QStringLiteral("view-locker-%1").arg(++windows));
        locker.setDatabaseName(kiosk.file());
        if (!locker.open())
            return false;
        QSqlQuery lock(locker);
        if (!lock.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        QProcess child;
        if (!startChild(child))
            return false;
        QByteArray output;
        const QDeadlineTimer deadline(30000);
        while (!(output += child.readAll()).contains(committed) && !deadline.hasExpired())
            child.waitForReadyRead(1000);
        child.kill();
        child.waitForFinished();
        lock.exec(QStringLiteral("ROLLBACK"));
        return output.contains(committed);
    };
    QVERIFY(killInWindow("server committed 200 physicians"));
    QCOMPARE(view.count(QStringLiteral("SELECT COUNT(*) FROM Usuarios")), 200);
    QCOMPARE(ForwardLedger(kiosk.data().DBconexion()).pendingUsers(), 700);

    // Then killed at random points of its work.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo() << "kill points from seed" << seed;
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        QVERIFY(startChild(child));
        const int lines = random.bounded(12);
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += child.readAll()).count("committed") + output.count("marked") >= lines ||
                child.state() == QProcess::NotRunning,
            30000);
        child.kill();
        child.waitForFinished();
    }

    const auto runToEnd = [&] {
        QProcess child;
        return startChild(child) && child.waitForFinished(120000) &&
               child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    };
    QVERIFY(runToEnd());
    // New orders alone, killed between the server's commit and the mark.
    for (int i = 0; i < 100; ++i)
        kiosk.storeOrders(QStringLiteral("kill.%1@hospital.example").arg(i),
                          {QStringLiteral("otra %1").arg(i)});
    QVERIFY(killInWindow("server committed 100 orders"));
    QCOMPARE(ForwardLedger(kiosk.data().DBconexion()).pendingOrders(), 100);
    QVERIFY(runToEnd());

    // Withdrawals alone, of records forwarded before, killed likewise.
    QList<qint64> first100;
    for (qint64 id = 1; id <= 100; ++id)
        first100.append(id);
    const int withdrawn = ConsentWithdrawal::withdraw(kiosk.data().DBconexion(), first100);
    QVERIFY(withdrawn > 0);
    QVERIFY(killInWindow(
        QStringLiteral("server committed %1 consent records").arg(withdrawn).toUtf8()));
    QCOMPARE(ForwardLedger(kiosk.data().DBconexion()).pendingConsents(), withdrawn);
    QVERIFY(runToEnd());
    QCOMPARE(view.count(QStringLiteral("SELECT COUNT(*) FROM Consentimientos WHERE Baja IS NOT "
                                       "NULL")),
             withdrawn);

    // A physician forgotten on the kiosk: its tombstone goes to the server,
    // which erases him; killed between the server's commit and the mark.
    const QString forgotten = QStringLiteral("kill.5@hospital.example");
    QVERIFY(Erasure(kiosk.data().DBconexion()).forget(forgotten));
    kiosk.erased(forgotten);
    ForwardLedger(kiosk.data().DBconexion()).dropOrphans();
    QVERIFY(killInWindow("server committed 1 tombstones"));
    QCOMPARE(ForwardLedger(kiosk.data().DBconexion()).unsentTombstones().size(), 1);
    QVERIFY(runToEnd());

    QVERIFY(view.everyRowOnce());
    QCOMPARE(view.count(QStringLiteral("SELECT COUNT(*) FROM Usuarios")), 699);
    QVERIFY(sameOrders(view.orders(), kiosk.orders()));
    QVERIFY(sameOrders(view.consents(), kiosk.consents()));
    QCOMPARE(view.count(QStringLiteral("SELECT COUNT(*) FROM Olvidados")), 1);
    const ForwardLedger ledger(kiosk.data().DBconexion());
    QCOMPARE(ledger.pendingUsers(), 0);
    QCOMPARE(ledger.pendingOrders(), 0);
    QCOMPARE(ledger.pendingConsents(), 0);
    QVERIFY(ledger.unsentTombstones().isEmpty());
}

void TestForwarder::twoKiosksOfflineWithOnePhysician()
{
    Kiosk first;
    Kiosk second;
    const QDateTime morning = QDateTime::currentDateTimeUtc().addSecs(-7200);
    const QDateTime noon = morning.addSecs(3600);
    // The same physician on both, in other capitals; the second kiosk saw him
    // last, with a new signature.
    first.registerPhysician(QStringLiteral("Ana.Perez@Hospital.example"), QStringLiteral("Ana"),
                            QByteArray(500, 'A'), morning, {"1a", "1b", "1c"});
    second.registerPhysician(QStringLiteral("ana.perez@hospital.example"),
                             QStringLiteral("Ana María"), QByteArray(700, 'B'), noon, {"2a", "2b"});
    // Many more seen by both, the later registration alternating, so that
    // both forwarders write the same physicians at the same time.
    for (int i = 0; i < 300; ++i) {
        const QString email = QStringLiteral("p%1@h.example").arg(i);
        const bool firstIsLater = i % 2 == 0;
        first.registerPhysician(email.toUpper(), QStringLiteral("uno %1").arg(i),
                                QByteArray(100, '1'), firstIsLater ? noon : morning,
                                {QStringLiteral("uno %1").arg(i)});
        second.registerPhysician(email, QStringLiteral("dos %1").arg(i), QByteArray(100, '2'),
                                 firstIsLater ? morning : noon, {QStringLiteral("dos %1").arg(i)});
    }

    Forwarder one(first.connectionString(), server(0));
    Forwarder two(second.connectionString(), server(0));
    QSignalSpy spyOne(&one, &Forwarder::statusChanged);
    QSignalSpy spyTwo(&two, &Forwarder::statusChanged);
    one.start();
    two.start();
    QVERIFY(waitFor(spyOne, allForwarded));
    QVERIFY(waitFor(spyTwo, allForwarded));

    const ServerView view(serverDirect(QStringLiteral("view-two")));
    QVERIFY(view.everyRowOnce());
    QCOMPARE(view.count(QStringLiteral("SELECT COUNT(*) FROM Usuarios")), 301);
    QVERIFY(sameOrders(view.orders(), unite({&first, &second})));
    // Both kiosks' consent records point at the one physician.
    QVERIFY(sameOrders(view.consents(), unite({&first, &second}, &Kiosk::consents)));
    QSqlQuery ana(view.db());
    QVERIFY(ana.exec(QStringLiteral("SELECT Nombre, Email, Firma FROM Usuarios "
                                    "WHERE lower(Email) = 'ana.perez@hospital.example'")));
    QVERIFY(ana.next());
    QCOMPARE(ana.value(0).toString(), QStringLiteral("Ana María"));
    QCOMPARE(ana.value(1).toString(), QStringLiteral("ana.perez@hospital.example"));
    QCOMPARE(ana.value(2).toByteArray(), QByteArray(700, 'B'));
    // Every physician holds his later registration's data.
    QCOMPARE(view.count(QStringLiteral("SELECT COUNT(*) FROM Usuarios WHERE FechaRegistro < "
                                       "(SELECT MAX(FechaRegistro) FROM Usuarios)")),
             0);
    QCOMPARE(view.count(QStringLiteral("SELECT COUNT(*) FROM Usuarios WHERE Nombre LIKE 'uno %' "
                                       "AND Email LIKE 'P%'")),
             150);
}

QTEST_GUILESS_MAIN(TestForwarder)
#include "tst_forwarder.moc"
