#include "core/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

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

private:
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
    QCOMPARE(ini.readString(QStringLiteral("conexion"), QStringLiteral("DATA SOURCE")),
             QStringLiteral("C:\\KMX\\ORDERS.DB;"));
    QCOMPARE(ini.readString(QStringLiteral("MAIL"), QStringLiteral("Host")),
             QStringLiteral("smtp.ejemplo.es"));
    // Only the first of duplicate sections is read.
    QCOMPARE(ini.readString(QStringLiteral("MAIL"), QStringLiteral("Asunto"),
                            QStringLiteral("ref biblio")),
             QStringLiteral("ref biblio"));
    QCOMPARE(ini.readString(QStringLiteral("GENERAL"), QStringLiteral("DelegadoNombre")),
             QStringLiteral("José"));
    QCOMPARE(ini.readSectionValues(QStringLiteral("Conexion")),
             QStringList({"Provider=SQLite;", "Data Source=C:\\KMX\\ORDERS.DB;"}));
    QCOMPARE(ini.readSection(QStringLiteral("mail")), QStringList({"HOST", "host"}));
    QVERIFY(ini.readSection(QStringLiteral("nada")).isEmpty());
}

void TestIniFile::writes_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");
    QByteArray replaced = kConf;
    replaced.replace("Data Source = C:\\KMX\\ORDERS.DB;", "Data Source = /srv/Órdenes.db;");
    replaced.replace("/srv/\xC3\x93rdenes", "/srv/\xD3rdenes");
    QTest::newRow("existing key keeps its line's shape") << "conexion"
                                                         << "data source"
                                                         << "/srv/Órdenes.db;" << replaced;
    QByteArray added = kConf;
    added.replace("Data Source = C:\\KMX\\ORDERS.DB;\r\n",
                  "Data Source = C:\\KMX\\ORDERS.DB;\r\nUser ID=admin\r\n");
    QTest::newRow("missing key goes before the blank line") << "CONEXION"
                                                            << "User ID"
                                                            << "admin" << added;
    QTest::newRow("missing key in last section without final newline")
        << "general"
        << "DelegadoEMail"
        << "a@b.es" << kConf + "\r\nDelegadoEMail=a@b.es\r\n";
    QTest::newRow("missing section appended")
        << "NUEVA"
        << "Clave"
        << "valor" << kConf + "\r\n[NUEVA]\r\nClave=valor\r\n";
    QByteArray first = kConf;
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
    QCOMPARE(IniFile(m_path).readString(section, key), value);
}

void TestIniFile::missingFileReadsEmptyAndIsCreated()
{
    const QString path = m_dir.filePath(QStringLiteral("NUEVO.INI"));
    IniFile ini(path);
    QVERIFY(!ini.sectionExists(QStringLiteral("ARCHIVOS")));
    QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("def")),
             QStringLiteral("def"));
    ini.writeString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("1"));
    QCOMPARE(readAll(path), QByteArray("[A]\r\nb=1\r\n"));
}

void TestIniFile::lfFileGetsLfLines()
{
    writeAll(m_path, "[ARCHIVOS]\npista1.ogg=\npista2.ogg=1\n");
    IniFile ini(m_path);
    QCOMPARE(ini.readSection(QStringLiteral("archivos")),
             QStringList({"pista1.ogg", "pista2.ogg"}));
    ini.writeString(QStringLiteral("ARCHIVOS"), QStringLiteral("pista3.ogg"), QString());
    QCOMPARE(readAll(m_path), QByteArray("[ARCHIVOS]\npista1.ogg=\npista2.ogg=1\npista3.ogg=\n"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
