/*
 * Checks how TLumoraEngine loads a settings XML document and answers lookups in it. FindParams
 * maps a slash path of element names to that element's attributes. ReadSetting reads one attribute
 * or returns the caller's default. ElementFolder and ElementFileFolder turn a path into a folder
 * under the document's own directory. The data-driven cases share one engine that initTestCase
 * loads from the sample presentation, so they depend on that slot running first. The loading,
 * encoding and broken-document cases each build their own engine over files written into a
 * temporary directory.
 */
#include "core/CorvanaError.h"
#include "core/PathResolver.h"
#include "engine/LumoraEngine.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Built during static initialisation, before main runs, so testpaths::presentationDir() must
// already work at that point; every shared-engine case reads this one document.
const QString kSample = (testpaths::presentationDir() + QStringLiteral("/DAT/SETTINGS.XML"));

// Creates the parent folders first, so callers can name nested paths that do not exist yet;
// opening with WriteOnly truncates, which loadingRules relies on to change the content behind an
// unchanged name.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestSettings final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void samePathWrittenManyWays_data();
    void samePathWrittenManyWays();
    void findParams_data();
    void findParams();
    void readSetting_data();
    void readSetting();
    void folders();
    void loadingRules();
    void windows1252TreeWithOtherCase();
    void invalidDocumentThrows();

private:
    // Loaded once in initTestCase and never reset, so every data-driven case reads the same tree.
    TLumoraEngine m_engine;
    // Holds the documents the self-contained cases write; it is removed together with the test
    // object.
    QTemporaryDir m_dir;
};

void TestSettings::initTestCase()
{
    m_engine.setXmlSettings(kSample);
    QCOMPARE(m_engine.xmlSettings(), kSample);
    // pathXML is the document's folder with a trailing slash, which is why the folder checks can
    // append relative paths to it directly.
    QCOMPARE(m_engine.pathXML(), (testpaths::presentationDir() + QStringLiteral("/DAT/")));
}

// Every row spells one element path differently, and all of them must reach the element whose
// transicion is DIAGONAL. So lookup ignores letter case, treats backslashes as slashes, trims
// blanks and tabs around each step and skips empty steps.
void TestSettings::samePathWrittenManyWays_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("as written") << "interfaz/Envio/fondo";
    QTest::newRow("capitals") << "INTERFAZ/ENVIO/FONDO";
    QTest::newRow("backslashes") << "interfaz\\envio\\fondo";
    QTest::newRow("blanks and tabs") << " interfaz / envio\t/ fondo ";
    QTest::newRow("empty steps") << "/interfaz//envio/fondo/";
}

void TestSettings::samePathWrittenManyWays()
{
    QFETCH(QString, path);
    const auto params = m_engine.FindParams(path);
    QVERIFY(params);
    QCOMPARE(params->value(QStringLiteral("transicion")), QStringLiteral("DIAGONAL"));
}

// found says whether FindParams returns a result; an empty attribute column means the result must
// have no attributes, which in the sample only the top element gives.
void TestSettings::findParams_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("value");
    // The word count never looks at the last character: a one-letter last
    // step is dropped, and a one-letter path names the top element.
    QTest::newRow("empty path is the top element") << "" << true << ""
                                                   << "";
    QTest::newRow("one letter is the top element") << "x" << true << ""
                                                   << "";
    QTest::newRow("one-letter last step dropped") << "general/x" << true << ""
                                                  << "";
    QTest::newRow("deep") << "general/requerimientos/pantalla" << true << "ancho"
                          << "1024";
    // Every step must match; the lookup does not settle for the deepest element that exists.
    QTest::newRow("no partial match") << "general/requerimientos/impresora" << false << ""
                                      << "";
    // With two siblings of the same name, the first in document order is the one returned.
    QTest::newRow("first of two siblings") << "interfaz/registro/boton_Menu" << true << "x"
                                           << "72";
    // An underscore inside a step is part of the element name, not a separator.
    QTest::newRow("Flash_ joined name") << "interfaz/Menu/Flash_OPCION2" << true << "archivo"
                                        << "seccion.html";
}

void TestSettings::findParams()
{
    QFETCH(QString, path);
    QFETCH(bool, found);
    QFETCH(QString, attribute);
    QFETCH(QString, value);
    const auto params = m_engine.FindParams(path);
    // bool(params) tells whether the element was found; params is dereferenced only on found rows.
    QCOMPARE(bool(params), found);
    if (found && !attribute.isEmpty())
        QCOMPARE(params->value(attribute), value);
    if (found && attribute.isEmpty())
        QVERIFY(params->isEmpty()); // the sample's top element has no attributes
}

// Attribute names match without regard to case: ANCHO and ID are written in capitals here. A
// missing attribute, a missing element and an attribute with an empty value all give back the
// default DEF.
void TestSettings::readSetting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("present") << "interfaz/inicializar/ventana"
                             << "ANCHO"
                             << "1024";
    QTest::newRow("absent attribute") << "interfaz/vademecum/fondo"
                                      << "bitmap"
                                      << "DEF";
    QTest::newRow("absent element") << "interfaz/nada/fondo"
                                    << "color"
                                    << "DEF";
    QTest::newRow("empty value") << "interfaz/entrada/media"
                                 << "audio"
                                 << "DEF";
    QTest::newRow("next screen") << "INTERFAZ/ENTRADA/siguiente"
                                 << "ID"
                                 << "MENU";
    QTest::newRow("music") << "general/musica"
                           << "activar"
                           << "SI";
}

void TestSettings::readSetting()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(m_engine.ReadSetting(path, name, QStringLiteral("DEF")), expected);
}

// ElementFolder keeps every step of the path. ElementFileFolder drops the last step, which names
// the element rather than a folder, so a one-step path leaves just the document folder.
void TestSettings::folders()
{
    const QString dat = m_engine.pathXML();
    QCOMPARE(m_engine.ElementFolder(QStringLiteral("interfaz/entrada")), dat + "interfaz/entrada/");
    QCOMPARE(m_engine.ElementFileFolder(QStringLiteral("interfaz/entrada/fondo")),
             dat + "interfaz/entrada/");
    QCOMPARE(m_engine.ElementFileFolder(QStringLiteral("interfaz\\entrada\\fondo")),
             dat + "interfaz/entrada/");
    QCOMPARE(m_engine.ElementFileFolder(QStringLiteral("fondo")), dat);
}

// Without a loaded document, FindParams finds nothing and ReadSetting returns the caller's
// default. An empty name or a file that does not exist leaves the engine unloaded, with
// xmlSettings and pathXML both empty.
void TestSettings::loadingRules()
{
    TLumoraEngine engine;
    QVERIFY(!engine.FindParams(QString()));
    QCOMPARE(engine.ReadSetting(QStringLiteral("general/musica"), QStringLiteral("activar"),
                                QStringLiteral("NO")),
             QStringLiteral("NO"));
    engine.setXmlSettings(QString());
    engine.setXmlSettings(QStringLiteral("/nonexistent/SETTINGS.XML"));
    QCOMPARE(engine.xmlSettings(), QString());
    QCOMPARE(engine.pathXML(), QString());

    const QString path = m_dir.filePath(QStringLiteral("dq/SETTINGS.XML"));
    // v holds nothing but two double quotes, which reads as empty and so returns the default; the
    // blanks around w's value are trimmed, leaving x.
    writeFile(path, "<r><e v='\"\"' w=' x '/></r>");
    engine.setXmlSettings(path);
    // The trailing slash matters. By the rule noted in findParams_data, a bare e would name the
    // top element; in e/ the last character is the slash, so the step e is kept.
    QCOMPARE(engine.ReadSetting(QStringLiteral("e/"), QStringLiteral("v"), QStringLiteral("DEF")),
             QStringLiteral("DEF"));
    QCOMPARE(engine.ReadSetting(QStringLiteral("e/"), QStringLiteral("w"), QStringLiteral("DEF")),
             QStringLiteral("x"));
    // The same name again changes nothing, even after the file changed.
    writeFile(path, "<otro/>");
    engine.setXmlSettings(path);
    QVERIFY(engine.FindParams(QStringLiteral("e/")));
}

void TestSettings::windows1252TreeWithOtherCase()
{
    const QString root = m_dir.filePath(QStringLiteral("kiosco/"));
    // The bytes are written in the declared windows-1252 code page, under lower-case folder and
    // file names. The engine is then given upper-case names with a backslash, so it must find the
    // file without regard to case, report pathXML in the on-disk spelling and decode the attribute
    // to the accented text expected below.
    writeFile(root + QStringLiteral("dat/settings.xml"),
              "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
              "<p><general><Nombre Completo=\"Presentaci\xF3n \x93"
              "Ni\xF1"
              "a\x94\" Corto=\"Ni\xF1"
              "a\"/></general>"
              "<interfaz><entrada><fondo bitmap=\"FONDO.JPG\"/></entrada></interfaz></p>");
    // The picture sits under Interfaz/Entrada, whose capitals differ from the lookup path and from
    // FONDO.JPG. PathResolver::resolve therefore has to match both folder and file name without
    // regard to case for the file to be found.
    writeFile(root + QStringLiteral("dat/Interfaz/Entrada/fondo.jpg"), "x");

    TLumoraEngine engine;
    engine.setXmlSettings(root + QStringLiteral("DAT\\SETTINGS.XML"));
    QCOMPARE(engine.pathXML(), root + QStringLiteral("dat/"));
    QCOMPARE(
        engine.ReadSetting(QStringLiteral("general/Nombre"), QStringLiteral("completo"), QString()),
        QStringLiteral("Presentación “Niña”"));
    const QString picture = engine.ElementFileFolder(QStringLiteral("interfaz/entrada/fondo")) +
                            engine.ReadSetting(QStringLiteral("interfaz/entrada/fondo"),
                                               QStringLiteral("bitmap"), QString());
    QVERIFY(QFile::exists(PathResolver::resolve(picture)));
}

// A document cut off before its last closing tag must make setXmlSettings throw CorvanaError and
// leave no document name recorded.
void TestSettings::invalidDocumentThrows()
{
    const QString path = m_dir.filePath(QStringLiteral("roto/SETTINGS.XML"));
    writeFile(path, "<p><general><Version>1</Version></general");
    TLumoraEngine engine;
    QVERIFY_THROWS_EXCEPTION(CorvanaError, engine.setXmlSettings(path));
    QCOMPARE(engine.xmlSettings(), QString());
}

// The cases create no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
