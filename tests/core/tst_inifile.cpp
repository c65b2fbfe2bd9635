/*
 * Exercises IniFile against a small Windows-style settings file that init copies into a temporary
 * folder before every test and every data row. The read tests check that section and key names
 * match in any letter case, that only the first of duplicate sections or keys counts, and that
 * values keep their trailing characters. The write tests compare the whole file byte for byte. An
 * existing line keeps its spacing, a new key goes before the section's closing blank line, and a
 * new section goes at the end. Line endings and the file's encoding follow what the file already
 * used. After each write, a fresh IniFile reads the value back.
 */
#include "core/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file is compared as empty
// content rather than failing here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY in a void helper records the failure and only returns from the helper; the calling test
// keeps running.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The fixture has CRLF endings, a comment line with a non-ASCII character and spaces around one
// '='. It also has a blank line closing a section, three casings of one section name, a repeated
// key and a '#' line. The last line has no final newline and stores its accented letter as a
// single byte.
const QByteArray kConf = "; configuración\r\n"
                         "[CONEXION]\r\n"
                         "Provider=SQLite;\r\n"
                         "Data Source = C:\\KMX\\ORDERS.DB;\r\n"
                         "\r\n"
                         "[mail]\r\n"
                         "HOST=smtp.ejemplo.es\r\n"
                         "host=duplicado\r\n"
                         "# comentario\r\n"
                         "[Mail]\r\n"
                         "Asunto=segunda sección\r\n"
                         "[GENERAL]\r\n"
                         "DelegadoNombre=Jos\xE9";

} // namespace

class TestIniFile final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void reads();
    void writes_data();
    void writes();
    void missingFileReadsEmptyAndIsCreated();
    void lfFileGetsLfLines();
    void lineEndings_data();
    void lineEndings();
    void writeBackEncoding_data();
    void writeBackEncoding();

private:
    // One folder serves the whole test object. Because init rewrites CONF.INI before each run, a
    // test that writes cannot change what the next one reads.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestIniFile::init()
{
    m_path = m_dir.filePath(QStringLiteral("CONF.INI"));
    writeAll(m_path, kConf);
}

void TestIniFile::reads()
{
    const IniFile ini(m_path);
    // The key is asked for as "DATA SOURCE" while the file has "Data Source = ", so the spaces
    // around '=' are not part of the key. The value keeps its trailing semicolon.
    QCOMPARE(ini.readString(QStringLiteral("conexion"), QStringLiteral("DATA SOURCE")),
             QStringLiteral("C:\\KMX\\ORDERS.DB;"));
    // HOST and host both sit in [mail]; the first one's value is returned.
    QCOMPARE(ini.readString(QStringLiteral("MAIL"), QStringLiteral("Host")),
             QStringLiteral("smtp.ejemplo.es"));
    // Only the first of duplicate sections is read.
    QCOMPARE(ini.readString(QStringLiteral("MAIL"), QStringLiteral("Asunto"),
                            QStringLiteral("ref biblio")),
             QStringLiteral("ref biblio"));
    // The single-byte letter on this unterminated last line still comes back as the accented name.
    QCOMPARE(ini.readString(QStringLiteral("GENERAL"), QStringLiteral("DelegadoNombre")),
             QStringLiteral("José"));
    // Gives key=value pairs in file order, with the spaces around '=' removed.
    QCOMPARE(ini.readSectionValues(QStringLiteral("Conexion")),
             QStringList({"Provider=SQLite;", "Data Source=C:\\KMX\\ORDERS.DB;"}));
    // Lists keys in their written case, with duplicates kept.
    QCOMPARE(ini.readSection(QStringLiteral("mail")), QStringList({"HOST", "host"}));
    // An unknown section gives an empty list, not an error.
    QVERIFY(ini.readSection(QStringLiteral("nada")).isEmpty());
}

void TestIniFile::writes_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");
    QByteArray replaced = kConf;
    // The new value is first spliced in from a UTF-8 literal. The next line swaps the letter's
    // two-byte form for one byte, because the file keeps its single-byte encoding when the value
    // fits.
    replaced.replace("Data Source = C:\\KMX\\ORDERS.DB;", "Data Source = /srv/Órdenes.db;");
    replaced.replace("/srv/\xC3\x93rdenes", "/srv/\xD3rdenes");
    // Only the value changes; the " = " spacing of the existing line stays.
    QTest::newRow("existing key keeps its line's shape") << "conexion"
                                                         << "data source"
                                                         << "/srv/Órdenes.db;" << replaced;
    QByteArray added = kConf;
    // The added key follows the section's last key and precedes the blank line before [mail].
    added.replace("Data Source = C:\\KMX\\ORDERS.DB;\r\n",
                  "Data Source = C:\\KMX\\ORDERS.DB;\r\nUser ID=admin\r\n");
    QTest::newRow("missing key goes before the blank line") << "CONEXION"
                                                            << "User ID"
                                                            << "admin" << added;
    // The unterminated last line is first closed with the file's CRLF, then the key is appended.
    QTest::newRow("missing key in last section without final newline")
        << "general"
        << "DelegadoEMail"
        << "a@b.es" << kConf + "\r\nDelegadoEMail=a@b.es\r\n";
    // The same closing CRLF comes first; no blank line is put before the new header.
    QTest::newRow("missing section appended")
        << "NUEVA"
        << "Clave"
        << "valor" << kConf + "\r\n[NUEVA]\r\nClave=valor\r\n";
    QByteArray first = kConf;
    // Only the first of the two duplicate keys changes; "host=duplicado" stays as it was.
    first.replace("HOST=smtp.ejemplo.es", "HOST=otro");
    QTest::newRow("first duplicate key written") << "MAIL"
                                                 << "host"
                                                 << "otro" << first;
}

void TestIniFile::writes()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    IniFile ini(m_path);
    ini.writeString(section, key, value);
    QCOMPARE(readAll(m_path), expected);
    // Reading back through a new object shows the write reached the disk and parses again.
    QCOMPARE(IniFile(m_path).readString(section, key), value);
}

void TestIniFile::missingFileReadsEmptyAndIsCreated()
{
    // init never creates this name, so the file does not exist yet.
    const QString path = m_dir.filePath(QStringLiteral("NUEVO.INI"));
    IniFile ini(path);
    // A missing file reads as an empty one.
    QVERIFY(!ini.sectionExists(QStringLiteral("ARCHIVOS")));
    QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("def")),
             QStringLiteral("def"));
    ini.writeString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("1"));
    // With no existing line endings to follow, the new file uses CRLF.
    QCOMPARE(readAll(path), QByteArray("[A]\r\nb=1\r\n"));
}

void TestIniFile::lfFileGetsLfLines()
{
    writeAll(m_path, "[ARCHIVOS]\npista1.ogg=\npista2.ogg=1\n");
    IniFile ini(m_path);
    // Keys with empty values still count as keys.
    QCOMPARE(ini.readSection(QStringLiteral("archivos")),
             QStringList({"pista1.ogg", "pista2.ogg"}));
    ini.writeString(QStringLiteral("ARCHIVOS"), QStringLiteral("pista3.ogg"), QString());
    // The added line ends in LF like the others, and an empty value is written as "key=".
    QCOMPARE(readAll(m_path), QByteArray("[ARCHIVOS]\npista1.ogg=\npista2.ogg=1\npista3.ogg=\n"));
}

void TestIniFile::lineEndings_data()
{
    QTest::addColumn<QByteArray>("eol");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    // A bare carriage return must also count as a line break.
    QTest::newRow("lone CR") << QByteArray("\r");
}

// Every key of every section is read whatever ends the lines, and a key
// written back, or added, ends its line the same way.
void TestIniFile::lineEndings()
{
    QFETCH(QByteArray, eol);
    // '|' stands for the line break, so one template serves all three endings. extra inserts text
    // after Data Source; the last line gets no ending.
    const auto file = [&eol](const QByteArray& dataSource, const QByteArray& extra) {
        QByteArray text = "[CONEXION]|Provider=SQLite;|Data Source=" + dataSource + "|" + extra +
                          "|[MAIL]|HOST=smtp.ejemplo.es|Asunto=ref biblio";
        return text.replace('|', eol);
    };
    writeAll(m_path, file("C:\\KMX\\ORDERS.DB;", ""));
    IniFile ini(m_path);
    QCOMPARE(ini.readSectionValues(QStringLiteral("CONEXION")),
             QStringList({"Provider=SQLite;", "Data Source=C:\\KMX\\ORDERS.DB;"}));
    QCOMPARE(ini.readString(QStringLiteral("mail"), QStringLiteral("host")),
             QStringLiteral("smtp.ejemplo.es"));
    QCOMPARE(ini.readString(QStringLiteral("mail"), QStringLiteral("asunto")),
             QStringLiteral("ref biblio"));

    ini.writeString(QStringLiteral("CONEXION"), QStringLiteral("Data Source"),
                    QStringLiteral("/srv/ORDERS.DB;"));
    ini.writeString(QStringLiteral("CONEXION"), QStringLiteral("User ID"), QStringLiteral("admin"));
    // Both writes go through one object, so the second sees the first. The expected file holds the
    // new value and the added key, each ending with the row's line ending.
    QCOMPARE(readAll(m_path), file("/srv/ORDERS.DB;", "User ID=admin" + eol));
}

void TestIniFile::writeBackEncoding_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("after");
    const QByteArray bom("\xEF\xBB\xBF");
    // Both forms hold the same comment line; only the accented letter's bytes differ between them.
    const QByteArray cp1252 = "; Conexi\xF3n\r\n[CONEXION]\r\nData Source=x;\r\n";
    const QByteArray utf8 = "; Conexi\xC3\xB3n\r\n[CONEXION]\r\nData Source=x;\r\n";
    const QByteArray ascii = "[CONEXION]\r\nData Source=x;\r\n";
    // Every character here exists in Windows-1252, the euro sign included.
    const QString fits = QStringLiteral("/home/josé/Órdenes €.db;");
    const QByteArray fits1252 = "/home/jos\xE9/\xD3rdenes \x80.db;";
    const QByteArray fitsUtf8 = fits.toUtf8();
    // This value has letters Windows-1252 lacks, which forces the switch to UTF-8.
    const QString polish = QStringLiteral("/home/łukasz/Łódź.db;");
    const QByteArray polishUtf8 = polish.toUtf8();

    QTest::newRow("Windows-1252 stays Windows-1252")
        << cp1252 << fits << QByteArray(cp1252).replace("x;", fits1252);
    QTest::newRow("Windows-1252 becomes UTF-8 with a BOM")
        << cp1252 << polish << bom + QByteArray(utf8).replace("x;", polishUtf8);
    QTest::newRow("UTF-8 stays UTF-8") << utf8 << fits << QByteArray(utf8).replace("x;", fitsUtf8);
    QTest::newRow("UTF-8 with a BOM keeps it")
        << bom + ascii << fits << bom + QByteArray(ascii).replace("x;", fitsUtf8);
    QTest::newRow("plain ASCII written as Windows-1252")
        << ascii << fits << QByteArray(ascii).replace("x;", fits1252);
    QTest::newRow("plain ASCII becomes UTF-8 with a BOM")
        << ascii << polish << bom + QByteArray(ascii).replace("x;", polishUtf8);
    // An empty "before" makes the test delete the file, so this row writes a new one.
    QTest::newRow("new file in UTF-8 with a BOM")
        << QByteArray() << polish << bom + "[CONEXION]\r\nData Source=" + polishUtf8 + "\r\n";
}

// A path is never written as "?": Windows-1252 while it fits, else UTF-8
// with a BOM; the rest of the file reads the same afterwards.
void TestIniFile::writeBackEncoding()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, path);
    QFETCH(QByteArray, after);
    if (before.isEmpty())
        QFile::remove(m_path);
    else
        writeAll(m_path, before);
    IniFile ini(m_path);
    ini.writeString(QStringLiteral("CONEXION"), QStringLiteral("Data Source"), path);
    QCOMPARE(readAll(m_path), after);
    const IniFile reread(m_path);
    QCOMPARE(reread.readString(QStringLiteral("conexion"), QStringLiteral("data source")), path);
    // Only one key is found, so the comment line still reads as a comment after the re-encoding.
    QCOMPARE(reread.readSection(QStringLiteral("CONEXION")), QStringList({"Data Source"}));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
