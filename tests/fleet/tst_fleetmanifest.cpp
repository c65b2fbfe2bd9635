// The package's manifest as untrusted input: its signature, its fields, its
// paths; and the key files.

#include "core/CorvanaError.h"
#include "fleet/FleetKeys.h"
#include "fleet/FleetManifest.h"
#include "fleet/PackagePath.h"
#include "fleet/SignedManifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds the manifest that every test here starts from: two files, SETTINGS.XML sized 120 with a
// hash of 64 'a', and an empty menu/intro.mp4. The refused rows edit the JSON from toJson() by
// finding and replacing text. The substrings they look for, such as "tamano":120, "sha256":"aaaa,
// "version":7, the last day, "aprobacion" and "archivos", must therefore stay in that output.
FleetManifest sample()
{
    FleetManifest manifest;
    manifest.name = QStringLiteral("Congreso de cardiología");
    manifest.version = 7;
    manifest.approval = QStringLiteral("ES-2026-0042");
    manifest.firstDay = QDate(2026, 3, 1);
    manifest.lastDay = QDate(2026, 3, 31);
    // SETTINGS.XML is upper case so that the "twice by case" row can rename the other file to
    // settings.xml. That gives two paths that differ only by case, and parse must refuse them.
    manifest.files = {{QStringLiteral("SETTINGS.XML"), 120, QByteArray(64, 'a')},
                      {QStringLiteral("menu/intro.mp4"), 0, QByteArray(64, '0')}};
    return manifest;
}

} // namespace

class tst_FleetManifest final : public QObject
{
    Q_OBJECT

private slots:
    // parse(toJson()) must give back every field unchanged. validOn counts both ends of the span:
    // the first and last day pass, and the day before the first and the day after the last fail.
    void roundTrip()
    {
        const FleetManifest manifest = sample();
        const FleetManifest back = FleetManifest::parse(manifest.toJson());
        QCOMPARE(back.name, manifest.name);
        QCOMPARE(back.version, manifest.version);
        QCOMPARE(back.approval, manifest.approval);
        QCOMPARE(back.firstDay, manifest.firstDay);
        QCOMPARE(back.lastDay, manifest.lastDay);
        QCOMPARE(back.files, manifest.files);
        QVERIFY(back.validOn(QDate(2026, 3, 1)));
        QVERIFY(back.validOn(QDate(2026, 3, 31)));
        QVERIFY(!back.validOn(QDate(2026, 4, 1)));
        QVERIFY(!back.validOn(QDate(2026, 2, 28)));
    }

    // Each row gives a piece of the sample JSON and what replaces it. Renaming a key to
    // "aprobacionX" or "archivosX" drops that required field. The backslash literal becomes the
    // JSON text menu\\..\\x, which decodes to menu\..\x. "short hash" leaves 2 + 60 = 62 hex
    // characters instead of 64, and "upper-case hash" leaves 4 upper-case characters before 60
    // lower-case ones.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        const auto row = [](const char* name, const char* from, const char* to) {
            QTest::newRow(name) << QByteArray(from) << QByteArray(to);
        };
        row("not JSON", "{", "[");
        row("absolute path", "\"SETTINGS.XML\"", "\"/etc/passwd\"");
        row("parent", "\"SETTINGS.XML\"", "\"../SETTINGS.XML\"");
        row("inner parent", "\"menu/intro.mp4\"", "\"menu/../../x\"");
        row("backslash", "\"menu/intro.mp4\"", "\"menu\\\\..\\\\x\"");
        row("dot", "\"menu/intro.mp4\"", "\"./x\"");
        row("empty part", "\"menu/intro.mp4\"", "\"menu//x\"");
        row("drive", "\"menu/intro.mp4\"", "\"C:x\"");
        row("twice by case", "\"menu/intro.mp4\"", "\"settings.xml\"");
        row("negative size", "\"tamano\":120", "\"tamano\":-1");
        row("fractional size", "\"tamano\":120", "\"tamano\":1.5");
        row("size as text", "\"tamano\":120", "\"tamano\":\"120\"");
        row("short hash", "\"sha256\":\"aaaa", "\"sha256\":\"aa");
        row("upper-case hash", "\"sha256\":\"aaaa", "\"sha256\":\"AAAA");
        row("version zero", "\"version\":7", "\"version\":0");
        row("version text", "\"version\":7", "\"version\":\"7\"");
        row("bad day", "2026-03-31", "2026-02-30");
        row("last before first", "2026-03-31", "2026-02-01");
        row("no approval", "\"aprobacion\"", "\"aprobacionX\"");
        row("no files", "\"archivos\"", "\"archivosX\"");
    }

    // QByteArray::replace changes every match, not just the first.
    void refused()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray json = sample().toJson();
        // The JSON is checked for the piece before it is altered, so a row whose piece has gone
        // fails here and prints the JSON. Otherwise it would fail later with only a missing
        // exception.
        QVERIFY2(json.contains(from), json.constData());
        json.replace(from, to);
        QVERIFY_THROWS_EXCEPTION(CorvanaError, FleetManifest::parse(json));
    }

    // Asks PackagePath::isSafe directly. Dots inside a name are allowed; only a whole ".." part is
    // refused. A 2000-character name is refused, and so are an empty part, a trailing slash and a
    // newline.
    void safePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << QStringLiteral("SETTINGS.XML") << true;
        QTest::newRow("nested") << QStringLiteral("a/b c/ñ.swf") << true;
        QTest::newRow("dots in a name") << QStringLiteral("a..b/x.y") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("absolute") << QStringLiteral("/x") << false;
        QTest::newRow("trailing slash") << QStringLiteral("a/") << false;
        QTest::newRow("parent at end") << QStringLiteral("a/..") << false;
        QTest::newRow("newline") << QStringLiteral("a\nb") << false;
        QTest::newRow("too long") << QString(2000, QLatin1Char('a')) << false;
    }

    void safePaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, safe);
        QCOMPARE(PackagePath::isSafe(path), safe);
    }

    // generate writes a key pair into the folder and returns the public key as text. The secret is
    // read back from kSecretFile, and publicKeyOf(secret) must match the decoded text. open checks
    // the signature and then parses, returning the manifest with version 7.
    void signatureChecksOut()
    {
        QTemporaryDir dir;
        const QString publicText = FleetKeys::generate(dir.path());
        const QByteArray secret =
            FleetKeys::readSecretKey(QDir(dir.path()).filePath(FleetKeys::kSecretFile));
        const QByteArray publicKey = FleetKeys::publicKeyFromText(publicText);
        QCOMPARE(FleetKeys::publicKeyOf(secret), publicKey);

        const SignedManifest signedManifest = SignedManifest::make(sample(), secret);
        QCOMPARE(signedManifest.open(publicKey).version, 7);

        // One byte changed in the text, or in the signature.
        SignedManifest altered = signedManifest;
        altered.json.replace("ES-2026-0042", "ES-2026-0043");
        QVERIFY_THROWS_EXCEPTION(CorvanaError, altered.open(publicKey));
        altered = signedManifest;
        // Flips the lowest bit of byte 5 of the signature.
        altered.signature[5] = static_cast<char>(altered.signature[5] ^ 1);
        QVERIFY_THROWS_EXCEPTION(CorvanaError, altered.open(publicKey));
        // altered still holds the flipped byte here, so this signature is both wrong and one byte
        // short.
        altered.signature.chop(1);
        QVERIFY_THROWS_EXCEPTION(CorvanaError, altered.open(publicKey));

        // Another company's key.
        QTemporaryDir other;
        const QByteArray otherKey = FleetKeys::publicKeyFromText(FleetKeys::generate(other.path()));
        QVERIFY_THROWS_EXCEPTION(CorvanaError, signedManifest.open(otherKey));
        // An empty public key is refused by throwing; it is not taken as a match.
        QVERIFY_THROWS_EXCEPTION(CorvanaError, signedManifest.open(QByteArray()));
    }

    // The mask removes owner and user read/write, and nothing may be left: the secret file must
    // have no group, other or execute bits. The public file, trimmed, holds the same text that
    // generate returned.
    void keyFiles()
    {
        QTemporaryDir dir;
        const QString publicText = FleetKeys::generate(dir.path());
        const QFileInfo secret(QDir(dir.path()).filePath(FleetKeys::kSecretFile));
        QCOMPARE(secret.permissions() &
                     ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
        QFile pub(QDir(dir.path()).filePath(FleetKeys::kPublicFile));
        QVERIFY(pub.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(pub.readAll().trimmed()), publicText);
        // A second pair never overwrites the first.
        QVERIFY_THROWS_EXCEPTION(CorvanaError, FleetKeys::generate(dir.path()));
        // Bad key text gives an empty array rather than an exception, while reading the public
        // file as a secret key throws.
        QVERIFY(FleetKeys::publicKeyFromText(QStringLiteral("not a key")).isEmpty());
        QVERIFY_THROWS_EXCEPTION(
            CorvanaError,
            FleetKeys::readSecretKey(QDir(dir.path()).filePath(FleetKeys::kPublicFile)));
    }
};

QTEST_GUILESS_MAIN(tst_FleetManifest)
#include "tst_fleetmanifest.moc"
