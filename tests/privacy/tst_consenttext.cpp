/*
 * Tests ConsentText, the consent wording a presentation shows, by writing real files into a
 * temporary directory and loading them. load() takes a path, a version, the accept wording and a
 * fourth string. It decodes UTF-8 or Windows-1252, drops a byte-order mark, reads .html and .htm
 * in any case as HTML, and hashes the decoded text with SHA-256. fromSettings() builds one from
 * XML attribute lists, resolving the file name against a folder, and gives nothing without a file.
 * Failures throw CorvanaError with a Spanish message that quotes the path.
 */
#include "core/CorvanaError.h"
#include "core/XmlAttributes.h"
#include "privacy/ConsentText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The presentation's consent text, read from real files.
class TestConsentText final : public QObject
{
    Q_OBJECT

private slots:
    void readsTheFile_data();
    void readsTheFile();
    void settings_data();
    void settings();
    void unreadable_data();
    void unreadable();

private:
    QString write(const QString& name, const QByteArray& bytes);

    QTemporaryDir m_dir;
};

QString TestConsentText::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    // mkpath makes subfolders such as Legal or interfaz/registro first; if the open fails, an
    // empty path comes back instead of a test failure.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(bytes);
    return path;
}

void TestConsentText::readsTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("html");
    QTest::addColumn<bool>("hashIsTheFiles");
    const QString spanish = QStringLiteral("Información básica sobre protección de datos\r\n"
                                           "Responsable: Laboratorios Aldana.\r\n");
    QTest::newRow("UTF-8 text, the hash of the file itself")
        << "consentimiento.txt" << spanish.toUtf8() << spanish << false << true;
    // Shown decoded: the hash is of what is shown, not of the bytes.
    QTest::newRow("Windows-1252 text")
        << "consentimiento.txt"
        << QByteArray("Informaci\xF3n b\xE1sica sobre protecci\xF3n de datos\r\n"
                      "Responsable: Laboratorios Aldana.\r\n")
        << spanish << false << false;
    // The BOM is not part of the shown text, so the hash differs from the file's own although the
    // text is the same.
    QTest::newRow("UTF-8 with a BOM")
        << "consentimiento.txt" << QByteArray("\xEF\xBB\xBF") + spanish.toUtf8() << spanish << false
        << false;
    QTest::newRow("HTML, by its name in any case")
        << "Legal/Consentimiento.HTML" << QByteArray("<h1>Protección</h1><p>Datos</p>")
        << QStringLiteral("<h1>Protección</h1><p>Datos</p>") << true << true;
    QTest::newRow("htm") << "c.htm" << QByteArray("<p>x</p>") << QStringLiteral("<p>x</p>") << true
                         << true;
}

void TestConsentText::readsTheFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, html);
    QFETCH(bool, hashIsTheFiles);
    const QString path = write(name, bytes);
    // Named as a presentation written on Windows names it.
    const ConsentText consent =
        ConsentText::load(m_dir.path() + u'/' + name.toUpper().replace(u'/', u'\\'),
                          QStringLiteral("2026-01"), QStringLiteral("Acepto"), QString());
    // The file was written under its own name but loaded by the upper-cased name with backslashes,
    // e.g. LEGAL\CONSENTIMIENTO.HTML, below the unchanged directory.
    QCOMPARE(consent.text(), text);
    QCOMPARE(consent.isHtml(), html);
    QCOMPARE(consent.version(), QStringLiteral("2026-01"));
    // The hash is the lower-case hex SHA-256 of the shown text as UTF-8, always 64 characters; it
    // equals the file's hash only in rows marked so.
    const QByteArray sha = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    QCOMPARE(consent.hash(), QString::fromLatin1(sha.toHex()));
    QCOMPARE(consent.hash().size(), 64);
    QCOMPARE(consent.hash() ==
                 QString::fromLatin1(
                     QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
             hashIsTheFiles);
}

void TestConsentText::settings_data()
{
    QTest::addColumn<QStringList>("consent");        // name=value pairs
    QTest::addColumn<QStringList>("communications"); // empty: no element
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("accept");
    QTest::addColumn<QString>("offer");
    QTest::newRow("both ticks") << QStringList{"archivo=texto.txt", "version=3",
                                               "texto=He leído y acepto la política"}
                                << QStringList{"texto=Deseo recibir novedades"} << true
                                << "He leído y acepto la política"
                                << "Deseo recibir novedades";
    // Without texto, the accept wording falls back to kDefaultAcceptWording, and with no
    // communications element the offer is empty.
    QTest::newRow("no wording: the default, no second tick")
        << QStringList{"archivo=texto.txt", "version=3"} << QStringList{} << true
        << ConsentText::kDefaultAcceptWording << QString();
    QTest::newRow("no file: none") << QStringList{"version=3", "texto=Acepto"}
                                   << QStringList{"texto=Deseo"} << false << QString() << QString();
    // An archivo value of two quote marks counts as no file, so no ConsentText results.
    QTest::newRow("file written empty: none") << QStringList{"archivo=\"\"", "version=3"}
                                              << QStringList{} << false << QString() << QString();
}

void TestConsentText::settings()
{
    QFETCH(QStringList, consent);
    QFETCH(QStringList, communications);
    QFETCH(bool, given);
    QFETCH(QString, accept);
    QFETCH(QString, offer);
    write(QStringLiteral("interfaz/registro/texto.txt"), "Texto");
    // Each pair splits at its first '='; section(u'=', 1) keeps any later '=' inside the value.
    const auto attributes = [](const QStringList& pairs) {
        XmlAttributes out;
        for (const QString& pair : pairs)
            out.append(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        return out;
    };
    const std::optional<XmlAttributes> second =
        communications.isEmpty() ? std::nullopt : std::optional(attributes(communications));
    // The folder ends in a slash, so archivo=texto.txt resolves to the file written just above.
    const std::optional<ConsentText> text = ConsentText::fromSettings(
        attributes(consent), second, m_dir.filePath(QStringLiteral("interfaz/registro/")));
    QCOMPARE(text.has_value(), given);
    if (!given)
        return;
    QCOMPARE(text->text(), QStringLiteral("Texto"));
    QCOMPARE(text->version(), QStringLiteral("3"));
    QCOMPARE(text->acceptWording(), accept);
    QCOMPARE(text->communicationsWording(), offer);
}

void TestConsentText::unreadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: no file
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "falta.txt" << QByteArray()
                             << "No se ha podido leer el archivo «%1».";
    // One byte over kMaxBytes is enough to be refused, with its own message.
    QTest::newRow("too large") << "grande.html" << QByteArray(ConsentText::kMaxBytes + 1, 'a')
                               << "El texto de consentimiento «%1» es demasiado grande.";
}

void TestConsentText::unreadable()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // A null byte array writes no file, which gives the missing-file case.
    if (!bytes.isNull())
        write(name, bytes);
    const QString path = m_dir.filePath(name);
    try {
        ConsentText::load(path, QStringLiteral("1"), QStringLiteral("Acepto"), QString());
        // QFAIL is reached only if load returns instead of throwing.
        QFAIL("no error");
    } catch (const CorvanaError& error) {
        // The message quotes the path exactly as passed to load, through %1.
        QCOMPARE(error.message(), message.arg(path));
    }
}

QTEST_GUILESS_MAIN(TestConsentText)
#include "tst_consenttext.moc"
