#include "data/Database.h"
#include "forward/ForwardLedger.h"
#include "forward/Forwarder.h"
#include "forward/ServerWriter.h"
#include "privacy/ConsentWithdrawal.h"
#include "privacy/Erasure.h"
#include "privacy/PhysicianRows.h"
#include "privacy/StoredMoment.h"

#include "ForwardSpy.h"
#include "KioskFixture.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

const QString kAna = QStringLiteral("Ana.Perez@Hospital.example");
const QString kLuis = QStringLiteral("luis.gil@clinica.example");

} // namespace

// Consent records and tombstones travel between kiosks and the server: what
// was forgotten anywhere never comes back, and a physician who registered
// again afterwards is kept.
class TestForwardPrivacy final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void consentWithdrawnAfterForwarding();
    void erasureOnServerNotUndone_data();
    void erasureOnServerNotUndone();
    void tombstoneOfKioskReachesServerAndOthers();
    void orderOfPhysicianDeletedOnServer();
    void erasuresWhileTwoKiosksForward();

private:
    // Runs a kiosk's forwarder until it has forwarded everything.
    bool forward(Kiosk& kiosk);
    // The server's own operator forgets an address there.
    bool forgetOnServer(const QString& email);
    int serverCount(const QString& sql) const
    {
        return ServerView(m_server->direct(QStringLiteral("view"))).count(sql);
    }

    std::unique_ptr<TestDatabase> m_server;
    std::unique_ptr<LogCapture> m_log;
};

void TestForwardPrivacy::initTestCase()
{
    QLoggingCategory::setFilterRules(
        QStringLiteral("corvana.visit.info=false\ncorvana.privacy.info=false"));
    if (!TestDatabase::isPostgres())
        QSKIP("forwarding needs the PostgreSQL test server (the _postgres run)");
}

void TestForwardPrivacy::init()
{
    m_server = std::make_unique<TestDatabase>();
    QVERIFY(m_server->isValid());
    m_log = std::make_unique<LogCapture>();
}

void TestForwardPrivacy::cleanup()
{
    // Counts only: no address and no name in what forwarding logged.
    for (const QString& line : m_log->lines()) {
        QVERIFY2(!line.contains(QLatin1Char('@')) && !line.contains(QLatin1String("Pérez")),
                 qPrintable(line));
    }
    m_log.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("view"));
    m_server.reset();
}

bool TestForwardPrivacy::forward(Kiosk& kiosk)
{
    Forwarder forwarder(kiosk.connectionString(), serverThrough(*m_server, 0));
    QSignalSpy spy(&forwarder, &Forwarder::statusChanged);
    forwarder.start();
    return waitFor(spy, allForwarded);
}

bool TestForwardPrivacy::forgetOnServer(const QString& email)
{
    Database server;
    server.setConnectionString(m_server->connectionString());
    server.open();
    const std::optional<ErasedRows> erased = Erasure(server).forget(email);
    return erased && erased->physicians == 1;
}

// Nothing of the address in the kiosk's files: the database, its log and
// its journal, read as bytes.
static bool traceless(const Kiosk& kiosk, const QString& email)
{
    QByteArray bytes;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        QFile file(kiosk.file() + suffix);
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return !bytes.toLower().contains(email.toLower().toUtf8());
}

// No ledger row outlives the row it stands for.
static bool noLedgerOrphans(const Database& local)
{
    const QStringList ledgers[] = {
        {"ReenvioUsuarios", "Usuarios", "IdUsuario"},
        {"ReenvioOrders", "Orders", "IdOrder"},
        {"ReenvioConsentimientos", "Consentimientos", "IdConsentimiento"}};
    for (const QStringList& ledger : ledgers) {
        QSqlQuery orphans(local.handle());
        if (!orphans.exec(QStringLiteral("SELECT COUNT(*) FROM %1 r WHERE NOT EXISTS (SELECT 1 "
                                         "FROM %2 x WHERE x.%3 = r.%3)")
                              .arg(ledger[0], ledger[1], ledger[2])) ||
            !orphans.next() || orphans.value(0).toInt() != 0)
            return false;
    }
    return true;
}

void TestForwardPrivacy::consentWithdrawnAfterForwarding()
{
    // The server already holds other physicians: ids differ from the kiosk's.
    Kiosk other;
    other.fill(QStringLiteral("otro"), 5, 1);
    QVERIFY(forward(other));
    Kiosk kiosk;
    const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-600);
    const int ana = kiosk.registerPhysician(kAna, QStringLiteral("Ana"), QByteArray(300, 'a'), when,
                                            {QStringLiteral("monografía")});
    kiosk.registerPhysician(kLuis, QStringLiteral("Luis"), QByteArray(300, 'l'), when, {});
    QVERIFY(forward(kiosk));
    const ServerView view(m_server->direct(QStringLiteral("view")));
    QVERIFY(view.everyRowOnce());
    QVERIFY(sameOrders(view.consents(), unite({&kiosk, &other}, &Kiosk::consents)));

    // Ana withdraws on the kiosk what she ticked; forwarded again, and once.
    QCOMPARE(ConsentWithdrawal::withdraw(kiosk.data().DBconexion(), {ana}), 1);
    QCOMPARE(ForwardLedger(kiosk.data().DBconexion()).pendingConsents(), 1);
    QVERIFY(forward(kiosk));
    QVERIFY(forward(kiosk));
    QSqlQuery local(kiosk.data().DBconexion().handle());
    QVERIFY(local.exec(QStringLiteral("SELECT IdGlobal, Baja FROM Consentimientos WHERE "
                                      "IdUsuario = %1")
                           .arg(ana)));
    QVERIFY(local.next());
    QVERIFY(!local.value(1).isNull());
    QSqlQuery server(view.db());
    QVERIFY(server.exec(QStringLiteral("SELECT c.Baja, lower(u.Email), c.Version, c.Momento FROM "
                                       "Consentimientos c JOIN Usuarios u ON u.IdUsuario = "
                                       "c.IdUsuario WHERE c.IdGlobal = '%1'")
                            .arg(local.value(0).toString())));
    QVERIFY(server.next());
    QCOMPARE(server.value(0).toString(), local.value(1).toString());
    QCOMPARE(server.value(1).toString(), kAna.toLower());
    QCOMPARE(server.value(2).toString(), QStringLiteral("2026-01"));
    QCOMPARE(server.value(3).toString(), StoredMoment::text(when));
    QVERIFY(!server.next());
    QVERIFY(sameOrders(view.consents(), unite({&kiosk, &other}, &Kiosk::consents)));
    QCOMPARE(ForwardLedger(kiosk.data().DBconexion()).pendingConsents(), 0);
}

void TestForwardPrivacy::erasureOnServerNotUndone_data()
{
    QTest::addColumn<bool>("forwardedHere"); // else by another kiosk
    QTest::addColumn<bool>("registersAgain");
    QTest::newRow("not yet forwarded from this kiosk") << false << false;
    QTest::newRow("forwarded, then a new order") << true << false;
    QTest::newRow("forwarded, then registered again") << true << true;
}

void TestForwardPrivacy::erasureOnServerNotUndone()
{
    QFETCH(bool, forwardedHere);
    QFETCH(bool, registersAgain);
    Kiosk kiosk;
    Kiosk other;
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (Kiosk* k : {&kiosk, &other})
        k->registerPhysician(kAna, QStringLiteral("Ana"), QByteArray(300, 'a'), before,
                             {QStringLiteral("antes")});
    kiosk.registerPhysician(kLuis, QStringLiteral("Luis"), QByteArray(300, 'l'), before,
                            {QStringLiteral("de Luis")});
    QVERIFY(forward(forwardedHere ? kiosk : other));
    QVERIFY(forgetOnServer(kAna));

    if (!registersAgain) {
        // The server refuses the kiosk's copy by itself, before the kiosk
        // learns of the erasure.
        kiosk.storeOrders(kAna, {QStringLiteral("después")});
        Database server;
        server.setConnectionString(m_server->connectionString());
        server.open();
        ForwardLedger ledger(kiosk.data().DBconexion());
        ledger.prepare();
        ServerWriter writer(server);
        ServerRefusals refused;
        writer.writeUsers(ledger.users(0, 100), refused);
        writer.writeOrders(ledger.orders(0, 100), refused);
        QCOMPARE(refused.forgotten, QSet<qint64>{*kiosk.data().FindUser(kAna)});
        QVERIFY(refused.gone.isEmpty());
        QCOMPARE(serverCount(QStringLiteral("SELECT COUNT(*) FROM Usuarios WHERE lower(Email) = "
                                            "'%1'")
                                 .arg(kAna.toLower())),
                 0);
    } else {
        // A new consent after the erasure: he is a physician like any other.
        kiosk.registerPhysician(kAna, QStringLiteral("Ana"), QByteArray(300, 'b'),
                                QDateTime::currentDateTimeUtc().addSecs(60),
                                {QStringLiteral("después")});
    }
    QVERIFY(forward(kiosk));
    QVERIFY(forward(kiosk));

    const ServerView view(m_server->direct(QStringLiteral("view")));
    QVERIFY(view.everyRowOnce());
    const QMultiHash<QString, QString> orders = view.orders();
    Database& local = kiosk.data().DBconexion();
    if (registersAgain) {
        QCOMPARE(orders.values(kAna.toLower()), QStringList{QStringLiteral("después")});
        QCOMPARE(view.consents().values(kAna.toLower()).size(), 1);
        QCOMPARE(PhysicianRows::find(local, kAna).size(), 1);
    } else {
        QVERIFY(!orders.contains(kAna.toLower()));
        QVERIFY(!view.consents().contains(kAna.toLower()));
        QCOMPARE(view.count(QStringLiteral("SELECT COUNT(*) FROM Usuarios WHERE lower(Email) = "
                                           "'%1'")
                                .arg(kAna.toLower())),
                 0);
        // Erased here too, with his ledger rows, and the files scrubbed.
        QVERIFY(PhysicianRows::find(local, kAna).isEmpty());
        QTRY_VERIFY(traceless(kiosk, kAna));
    }
    QCOMPARE(orders.values(kLuis.toLower()), QStringList{QStringLiteral("de Luis")});
    QVERIFY(noLedgerOrphans(local));
    // The kiosk learnt the server's tombstone.
    QCOMPARE(Tombstones(local).forgottenAt(kAna).has_value(), true);
}

void TestForwardPrivacy::tombstoneOfKioskReachesServerAndOthers()
{
    Kiosk first;
    Kiosk second;
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (Kiosk* k : {&first, &second}) {
        k->registerPhysician(kLuis, QStringLiteral("Luis"), QByteArray(300, 'l'), before,
                             {QStringLiteral("de Luis")});
        k->registerPhysician(kAna, QStringLiteral("Ana"), QByteArray(300, 'a'), before,
                             {QStringLiteral("de Ana")});
        QVERIFY(forward(*k));
    }
    // corvana-datos olvidar on the first kiosk.
    QVERIFY(Erasure(first.data().DBconexion()).forget(kLuis));
    QVERIFY(forward(first));
    {
        // A reader keeps the second kiosk's log from being emptied: its
        // forwarding goes on, the scrub waits for the next run.
        QSqlDatabase reader =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("view-reader"));
        reader.setDatabaseName(second.file());
        QVERIFY(reader.open());
        QSqlQuery read(reader);
        QVERIFY(read.exec(QStringLiteral("BEGIN")));
        QVERIFY(read.exec(QStringLiteral("SELECT COUNT(*) FROM Usuarios")) && read.next());
        QVERIFY(forward(second));
        QVERIFY(PhysicianRows::find(second.data().DBconexion(), kLuis).isEmpty());
        QVERIFY(forward(second));
        QCOMPARE(m_log->count(QStringLiteral("until the next scrub")), 2);
        read.finish();
        QVERIFY(read.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("view-reader"));
    for (Kiosk* k : {&second, &first})
        QVERIFY(forward(*k));

    const ServerView view(m_server->direct(QStringLiteral("view")));
    QVERIFY(view.everyRowOnce());
    QCOMPARE(view.count(QStringLiteral("SELECT COUNT(*) FROM Olvidados")), 1);
    QVERIFY(!view.orders().contains(kLuis.toLower()));
    QVERIFY(!view.consents().contains(kLuis.toLower()));
    QCOMPARE(view.orders().values(kAna.toLower()).size(), 2);
    for (Kiosk* k : {&first, &second}) {
        Database& local = k->data().DBconexion();
        QVERIFY(PhysicianRows::find(local, kLuis).isEmpty());
        QCOMPARE(PhysicianRows::find(local, kAna).size(), 1);
        QVERIFY(Tombstones(local).forgottenAt(kLuis).has_value());
        QVERIFY(ForwardLedger(local).unsentTombstones().isEmpty());
        QVERIFY(noLedgerOrphans(local));
        QTRY_VERIFY(traceless(*k, kLuis));
    }

    // A server's row that is no tombstone made here is not taken.
    QSqlQuery odd(view.db());
    QVERIFY(odd.exec(QStringLiteral("INSERT INTO Olvidados (Sal, Huella, Fecha) VALUES ('x', "
                                    "'%', 'nunca')")));
    QVERIFY(forward(second));
    QVERIFY(forward(second));
    QCOMPARE(Tombstones(second.data().DBconexion()).rows().size(), 1);
    QCOMPARE(m_log->count(QStringLiteral("not well formed")), 2);
    QCOMPARE(PhysicianRows::find(second.data().DBconexion(), kAna).size(), 1);
}

void TestForwardPrivacy::orderOfPhysicianDeletedOnServer()
{
    Kiosk kiosk;
    kiosk.registerPhysician(kAna, QStringLiteral("Ana"), QByteArray(300, 'a'),
                            QDateTime::currentDateTimeUtc().addSecs(-3600),
                            {QStringLiteral("primera")});
    QVERIFY(forward(kiosk));
    // The server's retention purge deletes her (no tombstone), and a later
    // server physician takes no id of hers.
    {
        Database server;
        server.setConnectionString(m_server->connectionString());
        server.open();
        QCOMPARE(Erasure(server).erase(PhysicianRows::find(server, kAna)).physicians, 1);
    }
    kiosk.storeOrders(kAna, {QStringLiteral("segunda")});
    QVERIFY(forward(kiosk));

    const ServerView view(m_server->direct(QStringLiteral("view")));
    QVERIFY(view.everyRowOnce());
    // Forwarded again before her order, which points at her.
    QCOMPARE(view.orders().values(kAna.toLower()), QStringList{QStringLiteral("segunda")});
    QCOMPARE(view.count(QStringLiteral("SELECT COUNT(*) FROM Usuarios WHERE length(Firma) = 300")),
             1);
}

void TestForwardPrivacy::erasuresWhileTwoKiosksForward()
{
    // Both kiosks hold the same physicians, not forwarded; the server holds
    // them from a third. While both forward, the server forgets some.
    constexpr int kPhysicians = 120;
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-3600);
    Kiosk third;
    Kiosk first;
    Kiosk second;
    const auto email = [](int i) {
        return QStringLiteral("p%1@h.example").arg(i);
    };
    for (Kiosk* k : {&third, &first, &second}) {
        k->data().DBconexion().write([&] {
            for (int i = 0; i < kPhysicians; ++i)
                k->registerPhysician(email(i), QStringLiteral("M %1").arg(i), QByteArray(200, 'x'),
                                     before, {QStringLiteral("r %1").arg(i)});
        });
    }
    QVERIFY(forward(third));

    Forwarder one(first.connectionString(), serverThrough(*m_server, 0));
    Forwarder two(second.connectionString(), serverThrough(*m_server, 0));
    QSignalSpy spyOne(&one, &Forwarder::statusChanged);
    QSignalSpy spyTwo(&two, &Forwarder::statusChanged);
    std::atomic<int> forgotten = 0;
    std::thread eraser([&] {
        for (int i = 0; i < kPhysicians; i += 7) {
            if (forgetOnServer(email(i)))
                ++forgotten;
        }
    });
    one.start();
    two.start();
    eraser.join();
    QVERIFY(waitFor(spyOne, allForwarded));
    QVERIFY(waitFor(spyTwo, allForwarded));
    // One more contact each: whatever raced is settled by now.
    for (Forwarder* forwarder : {&one, &two}) {
        QSignalSpy spy(forwarder, &Forwarder::statusChanged);
        forwarder->forwardNow();
        QVERIFY(waitFor(spy, allForwarded));
    }
    QCOMPARE(forgotten.load(), (kPhysicians + 6) / 7);

    const ServerView view(m_server->direct(QStringLiteral("view")));
    QVERIFY(view.everyRowOnce());
    const QMultiHash<QString, QString> orders = view.orders();
    const QMultiHash<QString, QString> consents = view.consents();
    for (int i = 0; i < kPhysicians; ++i) {
        const bool erased = i % 7 == 0;
        QCOMPARE(orders.contains(email(i)), !erased);
        QCOMPARE(consents.contains(email(i)), !erased);
        for (Kiosk* k : {&first, &second})
            QCOMPARE(PhysicianRows::find(k->data().DBconexion(), email(i)).isEmpty(), erased);
    }
}

QTEST_GUILESS_MAIN(TestForwardPrivacy)
#include "tst_forward_privacy.moc"
