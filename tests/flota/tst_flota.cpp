// corvana-flota run as an operator runs it, against the PostgreSQL test
// server, with the sample presentation as the DAT folder to publish.

#include "data/Database.h"
#include "fleet/FleetKeys.h"
#include "fleet/FleetServer.h"

#include "support/SampleCopy.h"
#include "support/TestDatabase.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

QString day(int fromToday)
{
    return QDate::currentDate().addDays(fromToday).toString(Qt::ISODate);
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestFlota final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keys();
    void publishStoresFilesByHashAndSignsTheManifest();
    void refused_data();
    void refused();
    void assignAndRecall();
    void statusFlagsASilentStand();

private:
    Run run(const QStringList& arguments) const;
    Run publish(const QString& until = day(30));
    QString sampleDat() const { return m_sample.filePath(QStringLiteral("DAT")); }
    QString destination() const { return m_server->filePath(QStringLiteral("www")); }

    QTemporaryDir m_sample;
    QTemporaryDir m_keys;
    QByteArray m_publicKey;
    std::unique_ptr<QTemporaryDir> m_server;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Database> m_database;
};

void TestFlota::initTestCase()
{
    QVERIFY(QFile::exists(testpaths::distDir() + QStringLiteral("/corvana-flota")));
    QVERIFY(copySample(m_sample.path()));
    const Run keys = run({QStringLiteral("claves"), m_keys.path()});
    QCOMPARE(keys.exitCode, 0);
    m_publicKey = FleetKeys::publicKeyFromText(keys.out.trimmed());
    QVERIFY(!m_publicKey.isEmpty());
}

void TestFlota::init()
{
    m_server = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_server->path()).mkpath(QStringLiteral("DAT")));
    QVERIFY(QDir(m_server->path()).mkpath(QStringLiteral("www")));
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), "no test database (is the PostgreSQL fixture running?)");
    QFile file(m_server->filePath(QStringLiteral("DAT/CONF.INI")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray connection;
    for (const QString& part : m_db->connectionString().split(u';', Qt::SkipEmptyParts))
        connection += part.toUtf8() + ";\r\n";
    file.write("[CONEXION]\r\n" + connection + "[FLOTA]\r\nDestino=" + destination().toUtf8() +
               "\r\n");
    file.close();
    m_database = std::make_unique<Database>();
    m_database->setConnectionString(m_db->connectionString());
    m_database->open();
}

void TestFlota::cleanup()
{
    m_database.reset();
    m_db.reset();
    m_server.reset();
}

Run TestFlota::run(const QStringList& arguments) const
{
    QProcess process;
    process.setProgram(testpaths::distDir() + QStringLiteral("/corvana-flota"));
    QStringList all = arguments;
    if (m_server)
        all = QStringList{QStringLiteral("--conf"),
                          m_server->filePath(QStringLiteral("DAT/CONF.INI"))} +
              arguments;
    process.setArguments(all);
    process.start();
    Run result;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

Run TestFlota::publish(const QString& until)
{
    return run({QStringLiteral("publicar"), sampleDat(), QStringLiteral("--aprobacion"),
                QStringLiteral("ES-2026-0042"), QStringLiteral("--desde"), day(-1),
                QStringLiteral("--hasta"), until, QStringLiteral("--clave"),
                m_keys.filePath(FleetKeys::kSecretFile)});
}

void TestFlota::keys()
{
    QTemporaryDir dir;
    const Run first = run({QStringLiteral("claves"), dir.path()});
    QCOMPARE(first.exitCode, 0);
    QFile pub(dir.filePath(FleetKeys::kPublicFile));
    QVERIFY(pub.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLatin1(pub.readAll()).trimmed(), first.out.trimmed());
    QCOMPARE(QFile(dir.filePath(FleetKeys::kSecretFile)).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    // Never over a key that exists.
    const Run again = run({QStringLiteral("claves"), dir.path()});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("no se sobrescribe")), qPrintable(again.err));
}

void TestFlota::publishStoresFilesByHashAndSignsTheManifest()
{
    const Run first = publish();
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    QCOMPARE(first.out.trimmed(), QStringLiteral("1"));

    FleetServer server(*m_database);
    QVERIFY(run({QStringLiteral("asignar"), QStringLiteral("1")}).exitCode == 0);
    const std::optional<FleetAssignment> assigned = server.assignmentFor(QStringLiteral("x"));
    QVERIFY(assigned);
    const FleetManifest manifest = assigned->manifest.open(m_publicKey);
    QCOMPARE(manifest.version, 1);
    QCOMPARE(manifest.approval, QStringLiteral("ES-2026-0042"));
    QCOMPARE(manifest.lastDay, QDate::currentDate().addDays(30));
    // Every file, by its hash, with its bytes; CONF.INI stays on the stand.
    QSet<QByteArray> hashes;
    for (const ManifestFile& file : manifest.files) {
        QVERIFY2(file.path.compare(QLatin1String("CONF.INI"), Qt::CaseInsensitive) != 0,
                 "CONF.INI published");
        QFile stored(QDir(destination()).filePath(QString::fromLatin1(file.sha256)));
        QVERIFY2(stored.open(QIODevice::ReadOnly), qPrintable(file.path));
        QFile original(QDir(sampleDat()).filePath(file.path));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), original.readAll());
        hashes.insert(file.sha256);
    }
    QCOMPARE(entries(destination()).size(), hashes.size());

    // One file changed: one file more on the server, the next version.
    const QStringList before = entries(destination());
    const QString changed = QDir(sampleDat()).filePath(QStringLiteral("SETTINGS.XML"));
    QFile settings(changed);
    QVERIFY(settings.open(QIODevice::Append));
    settings.write("\n<!-- otra versión -->\n");
    settings.close();
    const Run second = publish();
    QVERIFY2(second.exitCode == 0, qPrintable(second.err));
    QCOMPARE(second.out.trimmed(), QStringLiteral("2"));
    const QStringList after = entries(destination());
    QCOMPARE(after.size(), before.size() + 1);
    for (const QString& name : before)
        QVERIFY(after.contains(name));
}

void TestFlota::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    const QString key = m_keys.filePath(FleetKeys::kSecretFile);
    const QStringList base{QStringLiteral("--aprobacion"), QStringLiteral("A-1"),
                           QStringLiteral("--clave"), key};
    QTest::newRow("expired") << (base + QStringList{QStringLiteral("--desde"), day(-30),
                                                    QStringLiteral("--hasta"), day(-1)})
                             << 2 << QStringLiteral("ya ha caducado");
    QTest::newRow("bad day") << (base + QStringList{QStringLiteral("--desde"),
                                                    QStringLiteral("2026-02-30"),
                                                    QStringLiteral("--hasta"), day(3)})
                             << 1 << QStringLiteral("no es una fecha");
    QTest::newRow("last before first") << (base + QStringList{QStringLiteral("--desde"), day(5),
                                                              QStringLiteral("--hasta"), day(3)})
                                       << 1 << QStringLiteral("anterior");
    QTest::newRow("public key as secret")
        << QStringList{QStringLiteral("--aprobacion"), QStringLiteral("A-1"),
                       QStringLiteral("--clave"),      m_keys.filePath(FleetKeys::kPublicFile),
                       QStringLiteral("--desde"),      day(0),
                       QStringLiteral("--hasta"),      day(3)}
        << 1 << QStringLiteral("no es una clave secreta");
    QTest::newRow("no approval") << QStringList{QStringLiteral("--clave"), key,
                                                QStringLiteral("--desde"), day(0),
                                                QStringLiteral("--hasta"), day(3)}
                                 << 1 << QStringLiteral("Orden no válida");
}

void TestFlota::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    const Run result = run(QStringList{QStringLiteral("publicar"), sampleDat()} + arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(said), qPrintable(result.err));
    QVERIFY(entries(destination()).isEmpty());
}

void TestFlota::assignAndRecall()
{
    // A presentation that fails the check is not published.
    QTemporaryDir broken;
    QVERIFY(copySample(broken.path()));
    QVERIFY(QFile::remove(broken.filePath(QStringLiteral("DAT/monoVerolax.pdf"))));
    const Run refused = run({QStringLiteral("publicar"), broken.filePath(QStringLiteral("DAT")),
                             QStringLiteral("--aprobacion"), QStringLiteral("A"),
                             QStringLiteral("--desde"), day(0), QStringLiteral("--hasta"), day(9),
                             QStringLiteral("--clave"), m_keys.filePath(FleetKeys::kSecretFile)});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(QStringLiteral("no pasa la comprobación")),
             qPrintable(refused.err));
    QVERIFY(entries(destination()).isEmpty());

    QCOMPARE(publish().exitCode, 0);
    QCOMPARE(publish().exitCode, 0);
    FleetServer server(*m_database);
    QCOMPARE(run({QStringLiteral("asignar"), QStringLiteral("1")}).exitCode, 0);
    QCOMPARE(
        run({QStringLiteral("asignar"), QStringLiteral("2"), QStringLiteral("stand-b")}).exitCode,
        0);
    QCOMPARE(server.assignmentFor(QStringLiteral("stand-a"))->version, 1);
    QCOMPARE(server.assignmentFor(QStringLiteral("stand-b"))->version, 2);
    QCOMPARE(run({QStringLiteral("asignar"), QStringLiteral("9")}).exitCode, 1);

    const Run recall = run({QStringLiteral("retirar"), QStringLiteral("1")});
    QCOMPARE(recall.exitCode, 0);
    QVERIFY(server.assignmentFor(QStringLiteral("stand-a"))->recalled);
    QVERIFY(!server.assignmentFor(QStringLiteral("stand-b"))->recalled);
    const Run again = run({QStringLiteral("asignar"), QStringLiteral("1")});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("retirada")), qPrintable(again.err));
    QCOMPARE(run({QStringLiteral("retirar"), QStringLiteral("7")}).exitCode, 1);

    // Every stand: the stands' own versions give way.
    QCOMPARE(run({QStringLiteral("asignar"), QStringLiteral("2")}).exitCode, 0);
    QCOMPARE(server.assignmentFor(QStringLiteral("stand-a"))->version, 2);
}

void TestFlota::statusFlagsASilentStand()
{
    QCOMPARE(publish(day(3)).exitCode, 0);
    QCOMPARE(publish().exitCode, 0);
    QCOMPARE(run({QStringLiteral("retirar"), QStringLiteral("2")}).exitCode, 0);
    FleetServer server(*m_database);
    server.prepare();
    Heartbeat beat;
    beat.stand = QStringLiteral("stand-live");
    beat.programVersion = QStringLiteral("1.0");
    beat.package = QStringLiteral("Congreso");
    beat.packageVersion = 1;
    beat.intervalSeconds = 60;
    server.writeHeartbeat(beat);
    beat.stand = QStringLiteral("stand-silent");
    beat.packageVersion = 2;
    server.writeHeartbeat(beat);
    // Seen last 4 minutes ago: more than 3 intervals of 60 s.
    QSqlQuery back(m_database->handle());
    QVERIFY(back.exec(QStringLiteral("UPDATE FlotaLatidos SET Visto = now() - interval "
                                     "'4 minutes' WHERE Puesto = 'stand-silent'")));
    server.assign(1, {QStringLiteral("stand-never")});

    const Run table = run({QStringLiteral("estado")});
    QCOMPARE(table.exitCode, 0);
    const QStringList lines = table.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[1].startsWith(QStringLiteral("stand-live\t")), qPrintable(table.out));
    QVERIFY2(lines[1].contains(QStringLiteral("en línea, caduca el ") + day(3)),
             qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith(QStringLiteral("stand-never\tnunca")), qPrintable(lines[2]));
    QVERIFY2(lines[2].contains(QStringLiteral("sin conexión")), qPrintable(lines[2]));
    QVERIFY2(lines[3].contains(QStringLiteral("sin conexión, paquete retirado")),
             qPrintable(lines[3]));

    const Run json = run({QStringLiteral("estado"), QStringLiteral("--json")});
    QCOMPARE(json.exitCode, 0);
    const QJsonArray stands = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QCOMPARE(stands.size(), 3);
    QCOMPARE(stands[0][QStringLiteral("puesto")].toString(), QStringLiteral("stand-live"));
    QCOMPARE(stands[0][QStringLiteral("sinConexion")].toBool(), false);
    QCOMPARE(stands[0][QStringLiteral("caducaPronto")].toBool(), true);
    QCOMPARE(stands[2][QStringLiteral("sinConexion")].toBool(), true);
    QCOMPARE(stands[2][QStringLiteral("retirado")].toBool(), true);
}

QTEST_GUILESS_MAIN(TestFlota)
#include "tst_flota.moc"
