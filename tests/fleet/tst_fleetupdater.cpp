// Two stands keep themselves current from the PostgreSQL test server and a
// loopback HTTP server, on their own threads, and write their heartbeats.

#include "data/Database.h"
#include "fleet/FleetKeys.h"
#include "fleet/FleetServer.h"
#include "fleet/FleetUpdater.h"
#include "fleet/PackageDownloader.h"
#include "fleet/PackagePublisher.h"
#include "fleet/PackageStore.h"

#include "support/RangeHttpServer.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Creates the parent folders, then truncates the file. It returns true only if every byte was
// written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

class tst_FleetUpdater final : public QObject
{
    Q_OBJECT

private slots:
    void twoStandsPickUpTheirVersions();
    void expiryOfflineWithTheClockSetBack_data();
    void expiryOfflineWithTheClockSetBack();
    void fetchedBeforeItsFirstDayButNotOffered();
    void settings_data();
    void settings();

private:
    qint64 publish(FleetServer& server, const QString& folder, const QString& www,
                   const QByteArray& secret, const QDate& lastDay = {}, const QDate& firstDay = {});
};

// Scans the folder into a manifest and hands it to the publisher's store, then fills in the name,
// approval and days. The days default to today and today plus 20. server.publish chooses the
// version and calls the lambda with it. The lambda writes that number into the manifest before
// signing, so the signature covers the version the server chose. The return value is that version:
// 1, then 2, in a fresh database.
qint64 tst_FleetUpdater::publish(FleetServer& server, const QString& folder, const QString& www,
                                 const QByteArray& secret, const QDate& lastDay,
                                 const QDate& firstDay)
{
    PackagePublisher publisher(www);
    FleetManifest manifest = publisher.scan(folder);
    publisher.store(manifest, folder);
    manifest.name = QStringLiteral("Congreso");
    manifest.approval = QStringLiteral("ES-7");
    manifest.firstDay = firstDay.isValid() ? firstDay : QDate::currentDate();
    manifest.lastDay = lastDay.isValid() ? lastDay : QDate::currentDate().addDays(20);
    return server.publish([&](qint64 version) {
        manifest.version = version;
        return SignedManifest::make(manifest, secret);
    });
}

// Version 1 holds "<uno/>" and version 2 holds "<dos/>", both with a 70000-byte PDF. Version 1 is
// assigned with an empty list and version 2 to stand-b. The test expects stand-a to get 1 and
// stand-b to get 2.
void tst_FleetUpdater::twoStandsPickUpTheirVersions()
{
    TestDatabase db;
    QVERIFY2(db.isValid(), "no test database (is the PostgreSQL fixture running?)");
    Database database;
    database.setConnectionString(db.connectionString());
    database.open();
    FleetServer server(database);
    server.prepare();

    QTemporaryDir keys;
    const QString publicText = FleetKeys::generate(keys.path());
    const QByteArray secret = FleetKeys::readSecretKey(keys.filePath(FleetKeys::kSecretFile));
    QTemporaryDir presentation;
    QTemporaryDir www;
    QVERIFY(writeFile(presentation.filePath(QStringLiteral("SETTINGS.XML")), "<uno/>"));
    QVERIFY(writeFile(presentation.filePath(QStringLiteral("docs/a.pdf")), QByteArray(70000, 'a')));
    QCOMPARE(publish(server, presentation.path(), www.path(), secret), 1);
    QVERIFY(writeFile(presentation.filePath(QStringLiteral("SETTINGS.XML")), "<dos/>"));
    QCOMPARE(publish(server, presentation.path(), www.path(), secret), 2);
    server.assign(1, {});
    server.assign(2, {QStringLiteral("stand-b")});

    RangeHttpServer http(www.path());
    QVERIFY(http.isRunning());
    QTemporaryDir stands;
    std::unique_ptr<FleetUpdater> updaters[2];
    std::unique_ptr<QSignalSpy> ready[2];
    for (int i = 0; i < 2; ++i) {
        FleetSettings settings;
        settings.stand = i == 0 ? QStringLiteral("stand-a") : QStringLiteral("stand-b");
        settings.origin = http.url();
        settings.publicKeyText = publicText;
        QVERIFY(settings.problems().isEmpty());
        updaters[i] =
            std::make_unique<FleetUpdater>(settings, db.connectionString(),
                                           stands.filePath(settings.stand), QStringLiteral("1.0"));
        // The spy is created before start() so that an early packageReady is not lost.
        ready[i] = std::make_unique<QSignalSpy>(updaters[i].get(), &FleetUpdater::packageReady);
        updaters[i]->start();
    }
    for (int i = 0; i < 2; ++i) {
        // wait() only returns true for an emission after the call, so it is skipped when the
        // signal has already come.
        if (ready[i]->isEmpty())
            QVERIFY(ready[i]->wait(60000));
        // The first argument of the first emission is the version: stand 0 expects 1, stand 1
        // expects 2.
        QCOMPARE(ready[i]->constFirst().constFirst().toLongLong(), i + 1);
        // A ready package is not shown until switchTo: until then there is no current folder.
        QVERIFY(updaters[i]->currentFolder().isEmpty());
        updaters[i]->switchTo(i + 1);
        QFile settings(QDir(updaters[i]->currentFolder()).filePath(QStringLiteral("SETTINGS.XML")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), i == 0 ? QByteArray("<uno/>") : QByteArray("<dos/>"));
        // beatNow sends a heartbeat at once instead of waiting for the interval.
        updaters[i]->beatNow();
    }

    // The heartbeats say what each stand shows.
    const auto shown = [&](const QString& stand) {
        for (const StandReport& report : server.stands())
            if (report.heartbeat.stand == stand)
                return report.heartbeat.packageVersion;
        return qint64(-1);
    };
    QTRY_COMPARE_WITH_TIMEOUT(shown(QStringLiteral("stand-a")), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(shown(QStringLiteral("stand-b")), 2, 30000);
    for (const StandReport& report : server.stands()) {
        QVERIFY(!report.silent());
        QVERIFY(report.heartbeat.freeDiskBytes > 0);
        QVERIFY(report.heartbeat.memoryBytes > 0);
        // "1.0" is the program version passed to each FleetUpdater constructor.
        QCOMPARE(report.heartbeat.programVersion, QStringLiteral("1.0"));
    }

    // A recall reaches the stand at its next contact.
    server.recall(1);
    QSignalSpy recalled(updaters[0].get(), &FleetUpdater::recalled);
    // checkNow makes the stand contact the server now, so recalled reports version 1 without
    // waiting. withdraw then leaves no folder current.
    updaters[0]->checkNow();
    QVERIFY(recalled.wait(30000));
    QCOMPARE(recalled.constFirst().constFirst().toLongLong(), 1);
    updaters[0]->withdraw();
    QVERIFY(updaters[0]->currentFolder().isEmpty());
}

// markDaysAhead is how many days ahead of the real UTC time the "hora" file is written; 0 writes
// no file. The package's last day is tomorrow. A mark 2 days ahead is past that day, so the
// package expires even though today's clock still finds it valid.
void tst_FleetUpdater::expiryOfflineWithTheClockSetBack_data()
{
    QTest::addColumn<int>("markDaysAhead");
    QTest::addColumn<bool>("expires");
    QTest::newRow("clock as it was") << 0 << false;
    QTest::newRow("clock set back two days") << 2 << true;
}

void tst_FleetUpdater::expiryOfflineWithTheClockSetBack()
{
    QFETCH(int, markDaysAhead);
    QFETCH(bool, expires);
    TestDatabase db;
    QVERIFY2(db.isValid(), "no test database (is the PostgreSQL fixture running?)");
    Database database;
    database.setConnectionString(db.connectionString());
    database.open();
    FleetServer server(database);
    server.prepare();
    QTemporaryDir keys;
    const QString publicText = FleetKeys::generate(keys.path());
    const QByteArray secret = FleetKeys::readSecretKey(keys.filePath(FleetKeys::kSecretFile));
    QTemporaryDir presentation;
    QTemporaryDir www;
    QVERIFY(writeFile(presentation.filePath(QStringLiteral("SETTINGS.XML")), "<uno/>"));
    // Valid until tomorrow, by the clock.
    QCOMPARE(
        publish(server, presentation.path(), www.path(), secret, QDate::currentDate().addDays(1)),
        1);
    server.assign(1, {});

    // The stand picked it up while online...
    QTemporaryDir stand;
    {
        RangeHttpServer http(www.path());
        QVERIFY(http.isRunning());
        // The package is fetched and switched to without an updater. assignmentFor("x") gets
        // version 1 because it was assigned with an empty list. The scope stops the HTTP server
        // before the updater runs.
        PackageStore store(stand.path(), FleetKeys::publicKeyFromText(publicText));
        PackageDownloader downloader;
        store.prepare(server.assignmentFor(QStringLiteral("x"))->manifest, http.url(), downloader);
        store.switchTo(1);
    }
    // ...its clock showed a later time before it was set back...
    if (markDaysAhead > 0)
        QVERIFY(writeFile(stand.filePath(QStringLiteral("hora")), QDateTime::currentDateTimeUtc()
                                                                      .addDays(markDaysAhead)
                                                                      .toString(Qt::ISODateWithMs)
                                                                      .toLatin1()));
    // ...and now it reaches no server.
    FleetSettings settings;
    settings.stand = QStringLiteral("stand-offline");
    // Port 1 is used both for the origin and for the database, so neither can be reached.
    settings.origin = QStringLiteral("http://127.0.0.1:1");
    settings.publicKeyText = publicText;
    FleetUpdater updater(settings,
                         QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:1;"
                                        "Initial Catalog=nada;User ID=corvana;"),
                         stand.path(), QStringLiteral("1.0"));
    // A 2000 ms timeout makes the failed contacts end quickly, so checked comes well inside the
    // wait.
    updater.setOperationTimeout(2000);
    QSignalSpy expired(&updater, &FleetUpdater::expired);
    QSignalSpy checked(&updater, &FleetUpdater::checked);
    updater.start();
    QVERIFY(checked.wait(30000));
    // Expects one expired emission carrying version 1 only when the clock was set back; otherwise
    // none.
    QCOMPARE(expired.size(), expires ? 1 : 0);
    if (expires)
        QCOMPARE(expired.constFirst().constFirst().toLongLong(), 1);
}

// The package is valid from two days ahead to nine days ahead. After one check, the store holds
// version 1, but packageReady is never emitted because the package is not valid today.
void tst_FleetUpdater::fetchedBeforeItsFirstDayButNotOffered()
{
    TestDatabase db;
    QVERIFY2(db.isValid(), "no test database (is the PostgreSQL fixture running?)");
    Database database;
    database.setConnectionString(db.connectionString());
    database.open();
    FleetServer server(database);
    server.prepare();
    QTemporaryDir keys;
    const QString publicText = FleetKeys::generate(keys.path());
    const QByteArray secret = FleetKeys::readSecretKey(keys.filePath(FleetKeys::kSecretFile));
    QTemporaryDir presentation;
    QTemporaryDir www;
    QVERIFY(writeFile(presentation.filePath(QStringLiteral("SETTINGS.XML")), "<uno/>"));
    QCOMPARE(publish(server, presentation.path(), www.path(), secret,
                     QDate::currentDate().addDays(9), QDate::currentDate().addDays(2)),
             1);
    server.assign(1, {});
    RangeHttpServer http(www.path());
    QVERIFY(http.isRunning());
    QTemporaryDir stand;
    FleetSettings settings;
    settings.stand = QStringLiteral("stand-early");
    settings.origin = http.url();
    settings.publicKeyText = publicText;
    FleetUpdater updater(settings, db.connectionString(), stand.path(), QStringLiteral("1.0"));
    QSignalSpy ready(&updater, &FleetUpdater::packageReady);
    QSignalSpy checked(&updater, &FleetUpdater::checked);
    updater.start();
    QVERIFY(checked.wait(30000));
    QVERIFY(ready.isEmpty());
    // A second PackageStore over the same folder is used only to ask whether version 1 is held.
    QVERIFY(PackageStore(stand.path(), FleetKeys::publicKeyFromText(publicText)).holds(1));
}

// Each section goes after [FLOTA], with "KEY" replaced by a freshly generated public key text. The
// count is the expected number of problems: one for a missing origin, a file: origin or a bad key.
// "bad intervals" has two bad values, Intervalo=0 and Latido=x, and expects 2.
void tst_FleetUpdater::settings_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<int>("problems");
    QTest::newRow("sound") << QByteArray(
                                  "Origen=https://cdn.example/flota/\r\nClavePublica=KEY\r\n")
                           << 0;
    QTest::newRow("no origin") << QByteArray("ClavePublica=KEY\r\n") << 1;
    QTest::newRow("file origin") << QByteArray("Origen=file:///etc\r\nClavePublica=KEY\r\n") << 1;
    QTest::newRow("bad key") << QByteArray("Origen=http://a.example\r\nClavePublica=abc\r\n") << 1;
    QTest::newRow("bad intervals") << QByteArray("Origen=http://a.example\r\nClavePublica=KEY\r\n"
                                                 "Intervalo=0\r\nLatido=x\r\n")
                                   << 2;
}

void tst_FleetUpdater::settings()
{
    QFETCH(QByteArray, section);
    QFETCH(int, problems);
    QTemporaryDir dir;
    const QString key = FleetKeys::generate(dir.path());
    const QString conf = dir.filePath(QStringLiteral("CONF.INI"));
    // Lines end in CRLF. The stand name comes from Puesto under [GENERAL].
    QVERIFY(writeFile(conf, "[GENERAL]\r\nPuesto=Stand 4\r\n[FLOTA]\r\n" +
                                section.replace("KEY", key.toLatin1())));
    const std::optional<FleetSettings> settings = FleetSettings::read(conf);
    QVERIFY(settings);
    QCOMPARE(settings->stand, QStringLiteral("Stand 4"));
    QCOMPARE(settings->problems().size(), problems);
    QVERIFY(writeFile(conf, "[GENERAL]\r\n"));
    // A file with no [FLOTA] section makes read return no settings at all.
    QVERIFY(!FleetSettings::read(conf));
}

QTEST_GUILESS_MAIN(tst_FleetUpdater)
#include "tst_fleetupdater.moc"
