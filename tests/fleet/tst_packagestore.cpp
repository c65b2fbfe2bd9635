// A stand picks up packages from a loopback HTTP server with Range: whole
// packages only, whatever the network, the server's files or a kill do.

#include "core/CorvanaError.h"
#include "fleet/FileHash.h"
#include "fleet/FleetKeys.h"
#include "fleet/PackageDownloader.h"
#include "fleet/PackagePublisher.h"
#include "fleet/PackageStore.h"
#include "fleet/SignedManifest.h"

#include "support/NginxServer.h"
#include "support/RangeHttpServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr qint64 kBigSize = 3 * 1024 * 1024;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_PackageStore final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pickUpAndSwitch();
    void faults_data();
    void faults();
    void anotherKeyOrALowerVersion();
    void cutDownloadResumes();
    void killedPartWay();
    void nginxServesAndResumes();
    void diskFullPartWay();
    void recallWithdraws();

private:
    // Publishes the presentation folder as version into the server folder.
    SignedManifest publish(qint64 version, const QByteArray& secretKey = {});
    QString www() const { return m_server->filePath(QStringLiteral("www")); }
    QString stand() const { return m_stand->path(); }
    // Whether the shown package is version, whole and as published.
    void verifyShown(qint64 version);

    QTemporaryDir m_keys;
    QByteArray m_secret;
    QByteArray m_public;
    QString m_publicText;
    std::unique_ptr<QTemporaryDir> m_presentation;
    std::unique_ptr<QTemporaryDir> m_server;
    std::unique_ptr<QTemporaryDir> m_stand;
    QHash<qint64, SignedManifest> m_published;
};

void tst_PackageStore::initTestCase()
{
    m_publicText = FleetKeys::generate(m_keys.path());
    m_public = FleetKeys::publicKeyFromText(m_publicText);
    m_secret = FleetKeys::readSecretKey(m_keys.filePath(FleetKeys::kSecretFile));
}

void tst_PackageStore::init()
{
    m_presentation = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<QTemporaryDir>();
    m_stand = std::make_unique<QTemporaryDir>();
    m_published.clear();
    QVERIFY(QDir(m_server->path()).mkpath(QStringLiteral("www")));
    const QString dat = m_presentation->path();
    QVERIFY(writeFile(dat + QStringLiteral("/SETTINGS.XML"), "<corvana/>"));
    QVERIFY(
        writeFile(dat + QStringLiteral("/interfaz/entrada/intro.webm"), randomBytes(kBigSize, 1)));
    QVERIFY(writeFile(dat + QStringLiteral("/docs/monografía.pdf"), randomBytes(40000, 2)));
    QVERIFY(writeFile(dat + QStringLiteral("/vacío.txt"), QByteArray()));
}

SignedManifest tst_PackageStore::publish(qint64 version, const QByteArray& secretKey)
{
    PackagePublisher publisher(www());
    FleetManifest manifest = publisher.scan(m_presentation->path());
    publisher.store(manifest, m_presentation->path());
    manifest.name = QStringLiteral("Congreso");
    manifest.version = version;
    manifest.approval = QStringLiteral("ES-1");
    manifest.firstDay = QDate(2026, 1, 1);
    manifest.lastDay = QDate(2026, 12, 31);
    const SignedManifest signedManifest =
        SignedManifest::make(manifest, secretKey.isEmpty() ? m_secret : secretKey);
    m_published.insert(version, signedManifest);
    return signedManifest;
}

void tst_PackageStore::verifyShown(qint64 version)
{
    PackageStore store(stand(), m_public);
    QCOMPARE(store.current().version, version);
    const FleetManifest manifest = m_published.value(version).open(m_public);
    for (const ManifestFile& file : manifest.files) {
        const QString path = QDir(store.currentFolder()).filePath(file.path);
        QCOMPARE(QFileInfo(path).size(), file.size);
        QCOMPARE(FileHash::sha256(path), file.sha256);
    }
}

void tst_PackageStore::pickUpAndSwitch()
{
    RangeHttpServer http(www());
    QVERIFY(http.isRunning());
    PackageStore store(stand(), m_public);
    PackageDownloader downloader;
    QCOMPARE(store.current().version, 0);
    QCOMPARE(store.prepare(publish(1), http.url(), downloader), 1);
    QVERIFY(store.currentFolder().isEmpty()); // ready, not yet shown
    store.switchTo(1);
    verifyShown(1);
    QCOMPARE(http.requests().size(), 3); // the empty file needs none

    // One file changed: only it comes over the network.
    QVERIFY(writeFile(m_presentation->filePath(QStringLiteral("docs/monografía.pdf")),
                      randomBytes(40000, 3)));
    QCOMPARE(store.prepare(publish(2), http.url(), downloader), 2);
    verifyShown(1);
    store.switchTo(2);
    verifyShown(2);
    QCOMPARE(http.requests().size(), 4);
    QCOMPARE(QFileInfo(stand() + QStringLiteral("/anterior")).canonicalFilePath(),
             QFileInfo(stand() + QStringLiteral("/paquetes/v1")).canonicalFilePath());
}

void tst_PackageStore::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("truncated") << QStringLiteral("truncated");
    QTest::newRow("altered") << QStringLiteral("altered");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("longer") << QStringLiteral("longer");
}

void tst_PackageStore::faults()
{
    QFETCH(QString, fault);
    RangeHttpServer http(www());
    QVERIFY(http.isRunning());
    PackageStore store(stand(), m_public);
    PackageDownloader downloader;
    store.prepare(publish(1), http.url(), downloader);
    store.switchTo(1);

    QVERIFY(writeFile(m_presentation->filePath(QStringLiteral("interfaz/entrada/intro.webm")),
                      randomBytes(kBigSize, 4)));
    const SignedManifest next = publish(2);
    const QByteArray hash =
        FileHash::sha256(m_presentation->filePath(QStringLiteral("interfaz/entrada/intro.webm")));
    const QString served = QDir(www()).filePath(QString::fromLatin1(hash));
    QByteArray bytes = readAll(served);
    if (fault == QLatin1String("truncated"))
        bytes.truncate(bytes.size() / 2);
    else if (fault == QLatin1String("altered"))
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x40);
    else if (fault == QLatin1String("longer"))
        bytes += QByteArray(1000, 'x');
    if (fault == QLatin1String("missing"))
        QVERIFY(QFile::remove(served));
    else
        QVERIFY(writeFile(served, bytes));

    QVERIFY_THROWS_EXCEPTION(CorvanaError, store.prepare(next, http.url(), downloader));
    QVERIFY(!store.holds(2));
    verifyShown(1);
    QVERIFY_THROWS_EXCEPTION(CorvanaError, store.switchTo(2));
    verifyShown(1);
}

void tst_PackageStore::anotherKeyOrALowerVersion()
{
    RangeHttpServer http(www());
    QVERIFY(http.isRunning());
    PackageStore store(stand(), m_public);
    PackageDownloader downloader;
    const SignedManifest first = publish(1);
    store.prepare(publish(2), http.url(), downloader);
    store.switchTo(2);

    QVERIFY_THROWS_EXCEPTION(CorvanaError, store.prepare(first, http.url(), downloader));
    QVERIFY(!store.holds(1));

    QTemporaryDir other;
    FleetKeys::generate(other.path());
    const SignedManifest forged =
        publish(3, FleetKeys::readSecretKey(other.filePath(FleetKeys::kSecretFile)));
    QVERIFY_THROWS_EXCEPTION(CorvanaError, store.prepare(forged, http.url(), downloader));
    QVERIFY(!store.holds(3));
    // A signed manifest whose files were swapped for others.
    SignedManifest swapped = m_published.value(2);
    swapped.json.replace("\"version\":2", "\"version\":4");
    QVERIFY_THROWS_EXCEPTION(CorvanaError, store.prepare(swapped, http.url(), downloader));
    verifyShown(2);
}

void tst_PackageStore::cutDownloadResumes()
{
    RangeHttpServer http(www(), {QStringLiteral("--cut-after"), QStringLiteral("1000000")});
    QVERIFY(http.isRunning());
    PackageStore store(stand(), m_public);
    PackageDownloader downloader;
    const SignedManifest first = publish(1);
    QVERIFY_THROWS_EXCEPTION(CorvanaError, store.prepare(first, http.url(), downloader));
    QVERIFY(!store.holds(1));
    store.prepare(first, http.url(), downloader);
    store.switchTo(1);
    verifyShown(1);
    const QStringList asked = http.requests();
    QVERIFY2(asked.filter(QStringLiteral("bytes=1000000-")).size() == 1,
             qPrintable(asked.join(u'\n')));
}

void tst_PackageStore::killedPartWay()
{
    // Version 1 shown; version 2's big file trickles in when the stand dies.
    {
        RangeHttpServer http(www());
        QVERIFY(http.isRunning());
        PackageStore store(stand(), m_public);
        PackageDownloader downloader;
        store.prepare(publish(1), http.url(), downloader);
        store.switchTo(1);
    }
    QVERIFY(writeFile(m_presentation->filePath(QStringLiteral("interfaz/entrada/intro.webm")),
                      randomBytes(kBigSize, 5)));
    const SignedManifest next = publish(2);
    QVERIFY(writeFile(m_server->filePath(QStringLiteral("m.json")), next.json));
    QVERIFY(writeFile(m_server->filePath(QStringLiteral("m.sig")), next.signature));
    RangeHttpServer slow(www(), {QStringLiteral("--slow")});
    QVERIFY(slow.isRunning());
    QProcess child;
    child.start(qEnvironmentVariable("FLEET_CHILD"),
                {stand(), m_publicText, m_server->filePath(QStringLiteral("m.json")),
                 m_server->filePath(QStringLiteral("m.sig")), slow.url()});
    QVERIFY(child.waitForStarted());
    const QString part =
        stand() + QStringLiteral("/preparando-v2/interfaz/entrada/intro.webm.parte");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() > 100000, 60000);
    child.kill(); // SIGKILL
    QVERIFY(child.waitForFinished());
    QVERIFY(QFileInfo(part).size() < kBigSize);

    PackageStore store(stand(), m_public);
    QVERIFY(!store.holds(2));
    verifyShown(1);
    RangeHttpServer http(www());
    QVERIFY(http.isRunning());
    PackageDownloader downloader;
    store.prepare(next, http.url(), downloader);
    store.switchTo(2);
    verifyShown(2);
    QCOMPARE(http.requests().size(), 1);
    QVERIFY2(http.requests().constFirst().contains(QStringLiteral("bytes=")),
             qPrintable(http.requests().constFirst()));
}

// The same with Debian's nginx, as a company would serve the files: a stand
// killed part-way goes on with a Range request.
void tst_PackageStore::nginxServesAndResumes()
{
    if (NginxServer::program().isEmpty())
        QSKIP("nginx is not installed (scripts/install-deps)");
    const SignedManifest first = publish(1);
    QVERIFY(writeFile(m_server->filePath(QStringLiteral("m.json")), first.json));
    QVERIFY(writeFile(m_server->filePath(QStringLiteral("m.sig")), first.signature));
    {
        NginxServer slow(www(), QStringLiteral("200k"));
        QVERIFY(slow.isRunning());
        QProcess child;
        child.start(qEnvironmentVariable("FLEET_CHILD"),
                    {stand(), m_publicText, m_server->filePath(QStringLiteral("m.json")),
                     m_server->filePath(QStringLiteral("m.sig")), slow.url()});
        QVERIFY(child.waitForStarted());
        const QString part =
            stand() + QStringLiteral("/preparando-v1/interfaz/entrada/intro.webm.parte");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() > 100000, 60000);
        child.kill();
        QVERIFY(child.waitForFinished());
        QVERIFY(QFileInfo(part).size() < kBigSize);
    }
    NginxServer http(www());
    QVERIFY(http.isRunning());
    PackageStore store(stand(), m_public);
    QVERIFY(!store.holds(1));
    PackageDownloader downloader;
    store.prepare(first, http.url(), downloader);
    store.switchTo(1);
    verifyShown(1);
    const QStringList asked = http.requests();
    QVERIFY2(asked.size() == 1 && asked.constFirst().contains(QStringLiteral("bytes=")),
             qPrintable(asked.join(u'\n')));
}

void tst_PackageStore::diskFullPartWay()
{
    RangeHttpServer http(www());
    QVERIFY(http.isRunning());
    PackageStore store(stand(), m_public);
    PackageDownloader downloader;
    store.prepare(publish(1), http.url(), downloader);
    store.switchTo(1);
    QVERIFY(writeFile(m_presentation->filePath(QStringLiteral("interfaz/entrada/intro.webm")),
                      randomBytes(kBigSize, 6)));
    const SignedManifest next = publish(2);
    QVERIFY(writeFile(m_server->filePath(QStringLiteral("m.json")), next.json));
    QVERIFY(writeFile(m_server->filePath(QStringLiteral("m.sig")), next.signature));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FLEET_CHILD_FILE_LIMIT"), QStringLiteral("1000000"));
    child.setProcessEnvironment(environment);
    child.start(qEnvironmentVariable("FLEET_CHILD"),
                {stand(), m_publicText, m_server->filePath(QStringLiteral("m.json")),
                 m_server->filePath(QStringLiteral("m.sig")), http.url()});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 1);
    const QString said = QString::fromUtf8(child.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("disco lleno")), qPrintable(said));
    QVERIFY(!store.holds(2));
    verifyShown(1);

    // Room again: the next attempt goes on from what was written.
    store.prepare(next, http.url(), downloader);
    store.switchTo(2);
    verifyShown(2);
    QVERIFY2(http.requests().constLast().contains(QStringLiteral("bytes=")),
             qPrintable(http.requests().constLast()));
}

void tst_PackageStore::recallWithdraws()
{
    RangeHttpServer http(www());
    QVERIFY(http.isRunning());
    PackageStore store(stand(), m_public);
    PackageDownloader downloader;
    store.prepare(publish(1), http.url(), downloader);
    store.switchTo(1);
    store.withdraw();
    QVERIFY(store.currentFolder().isEmpty());
    QCOMPARE(store.current().version, 0);
    QVERIFY(QFileInfo(stand() + QStringLiteral("/anterior")).isDir());
}

QTEST_GUILESS_MAIN(tst_PackageStore)
#include "tst_packagestore.moc"
