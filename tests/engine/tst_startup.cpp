/*
 * Checks TLumoraEngine's start-up. CheckRequirements compares memory, screen size and colour depth
 * with the settings. CheckFlashPlayer reads the player version and install entries, and
 * InstallFonts loads the listed font files. Initialize reaches these checks and also reads the
 * names, client profile, music switch and window area. Hooks set in init record every message box
 * with its kind and text, answer it from m_answers, and count terminations instead of ending the
 * process. init also resets the FakeDisplay and writes a fresh settings document bound to a new
 * engine; cases needing other settings call writeSettings again with replacements before running
 * anything.
 */
#include "support/FakeDisplay.h"

#include "controls/ErrorBox.h"
#include "controls/MessageBoxes.h"
#include "core/GlimUtils.h"
#include "engine/LumoraEngine.h"
#include "system/GlimUtilsSystem.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// One recorded message box; kind lets cases check that a failure was shown as FatalError.
struct Box
{
    MessageBoxes::Kind kind;
    QString text;
};

// Compared by exact text, so these must match the engine's wording character for character.
const QString kResolutionQuestion = QStringLiteral(
    "La resolución de su monitor es inferior a la necesaria. ¿Desea modificarla automáticamente?");
const QString kDepthQuestion = QStringLiteral(
    "La aplicación necesita que su monitor esté configurado para visualizar mayor número de "
    "colores. Se procederá a ajustar el monitor");

} // namespace

class TestStartup final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void version_data();
    void version();
    void screenChecks_data();
    void screenChecks();
    void memoryRule();
    void missingNumbers_data();
    void missingNumbers();
    void windowNumbersFallBack_data();
    void windowNumbersFallBack();
    void flashVersionWithPointOrComma_data();
    void flashVersionWithPointOrComma();
    void trueColourMeetsThirtyTwoBits();
    void areaIsCentredOnAChangedResolution();
    void areaIsCentredWithTruncation_data();
    void areaIsCentredWithTruncation();
    void musicSwitch_data();
    void musicSwitch();
    void clientProfile();
    void namesAndFonts();
    void installRunsNoProgram_data();
    void installRunsNoProgram();
    void fontOutOfThePresentationIsRefused();

private:
    // Writes a settings document from the standard one with some texts replaced.
    void writeSettings(const QList<QPair<QString, QString>>& replacements = {});
    // Passes no container by default, for cases that do not check the window area.
    bool initialize(QWidget* container = nullptr);

    QTemporaryDir m_dir;
    // Rebuilt by every writeSettings call, so each engine sees only the latest document.
    std::unique_ptr<TLumoraEngine> m_engine;
    // The screen the engine queries and changes: cases set its size, depth, resolutionChanges and
    // sizeLags, and read back which resolutions and depths were asked for.
    FakeDisplay m_display;
    QList<Box> m_boxes;
    QList<bool> m_answers; // given to the questions in turn; OK when empty
    // Counted by the terminate hook; the process goes on, so the engine call returns and its
    // result can be checked.
    int m_terminations = 0;
};

void TestStartup::init()
{
    m_boxes.clear();
    m_answers.clear();
    m_terminations = 0;
    // Reset in place before writeSettings hands this member's address to the new engine.
    m_display = FakeDisplay();
    MessageBoxes::setAnswerHook([this](MessageBoxes::Kind kind, const QString& text) {
        m_boxes.append({kind, text});
        return m_answers.isEmpty() ? true : m_answers.takeFirst();
    });
    MessageBoxes::setTerminateHook([this](int) { ++m_terminations; });
    writeSettings();
}

void TestStartup::cleanup()
{
    m_engine.reset();
    MessageBoxes::setAnswerHook({});
    MessageBoxes::setTerminateHook({});
}

void TestStartup::writeSettings(const QList<QPair<QString, QString>>& replacements)
{
    QString xml = QStringLiteral(
        "<p><general><Version>1</Version>"
        "<Nombre Completo=\"Verolax completo\" Corto=\"Verolax\" ID=\"V1\"/>"
        "<requerimientos><ordenador RAM=\"16\"/>"
        "<pantalla ancho=\"800\" alto=\"600\" profundidad=\"16\"/></requerimientos>"
        "<drivers><flash version=\"1\" install=\"\"/></drivers>"
        "<cliente><datos/><monitorizar periodicidad=\"45\"/><login Ubicacion=\"W\"/></cliente>"
        "<musica activar=\"NO\"/></general>"
        "<interfaz><inicializar><ventana ancho=\"800\" alto=\"600\"/>"
        "<Fuentes archivos=\"LiberationSans-Regular.ttf, LiberationSans-Bold.ttf,falta.ttf\" "
        "Defecto=\"Liberation Sans\"/></inicializar></interfaz></p>");
    // Replacements are plain text substitutions over the whole XML: every occurrence changes, so
    // each from string must pick out the intended spot.
    for (const auto& [from, to] : replacements)
        xml.replace(from, to);
    const QString folder = m_dir.path() + QStringLiteral("/DAT/");
    QDir().mkpath(folder + QStringLiteral("interfaz/inicializar/fuentes"));
    for (const char* font : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"}) {
        const QString target =
            folder + QStringLiteral("interfaz/inicializar/fuentes/") + QLatin1String(font);
        // QFile::copy does not overwrite, so the fonts copied by an earlier call stay in place.
        // falta.ttf, named in the list, is never copied.
        QFile::copy(QStringLiteral("/usr/share/fonts/truetype/liberation2/") + QLatin1String(font),
                    target);
    }
    QFile file(folder + QStringLiteral("SETTINGS.XML"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml.toUtf8());
    file.close();
    // A fresh engine each time, because setXmlSettings with an unchanged name keeps the old tree,
    // as loadingRules shows for the settings tests.
    m_engine = std::make_unique<TLumoraEngine>();
    m_engine->setDisplaySettings(&m_display);
    m_engine->setXmlSettings(folder + QStringLiteral("SETTINGS.XML"));
}

bool TestStartup::initialize(QWidget* container)
{
    return m_engine->Initialize(container);
}

// Passing depends on the text, not on its numeric value: 10 and " 3" pass while 2 fails, and an
// empty version fails.
void TestStartup::version_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("passes");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("10") << "10" << true;
    QTest::newRow("0.9") << "0.9" << true;
    QTest::newRow("blank first") << " 3" << true;
    QTest::newRow("2") << "2" << false;
    QTest::newRow("letter") << "v1" << false;
    QTest::newRow("empty") << "" << false;
}

void TestStartup::version()
{
    QFETCH(QString, version);
    QFETCH(bool, passes);
    writeSettings({{QStringLiteral("<Version>1</Version>"),
                    QStringLiteral("<Version>%1</Version>").arg(version)}});
    QCOMPARE(initialize(), passes);
    // SettingsVersion keeps the text as read, even when it fails.
    QCOMPARE(m_engine->SettingsVersion, version);
    if (!passes) {
        // A failed version shows exactly one FatalError box with this text.
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].kind, MessageBoxes::Kind::FatalError);
        QCOMPARE(m_boxes[0].text, QStringLiteral("Versión incorrecta de Orvel"));
    }
}

// answers feeds the questions in turn, and resolutionChanges says whether a requested change
// succeeds; texts lists every box shown, in order. The standard settings require 800x600 at depth
// 16. A failed resolution change ends start-up, but a failed depth change only warns and start-up
// goes on; cancelling either question terminates.
void TestStartup::screenChecks_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("resolutionChanges");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("terminations");
    const QString failed = QStringLiteral("No ha sido posible cambiar la resolución del monitor.\r"
                                          "Deberá hacerlo manualmente desde el Panel de control, "
                                          "Pantalla y eligiendo la pestaña Configuración");
    const QString depthFailed =
        QStringLiteral("No se ha podido modificar la calidad de los colores. "
                       "Las imágenes pueden verse con mala calidad");
    QTest::newRow("exactly large enough")
        << QSize(800, 600) << 16 << QList<bool>() << true << true << QStringList() << 0;
    QTest::newRow("too narrow, cancel") << QSize(640, 600) << 16 << QList<bool>{false} << true
                                        << false << QStringList{kResolutionQuestion} << 1;
    QTest::newRow("too low, ok, changed") << QSize(800, 480) << 16 << QList<bool>{true} << true
                                          << true << QStringList{kResolutionQuestion} << 0;
    QTest::newRow("too low, ok, change fails")
        << QSize(800, 480) << 16 << QList<bool>{true} << false << false
        << QStringList{kResolutionQuestion, failed} << 1;
    QTest::newRow("too few colours, ok, change fails")
        << QSize(800, 600) << 8 << QList<bool>{true} << true << true
        << QStringList{kDepthQuestion, depthFailed} << 0;
    QTest::newRow("too few colours, cancel") << QSize(800, 600) << 8 << QList<bool>{false} << true
                                             << false << QStringList{kDepthQuestion} << 1;
}

void TestStartup::screenChecks()
{
    QFETCH(QSize, screen);
    QFETCH(int, depth);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, resolutionChanges);
    QFETCH(bool, result);
    QFETCH(QStringList, texts);
    QFETCH(int, terminations);
    m_display.size = screen;
    m_display.depth = depth;
    m_display.resolutionChanges = resolutionChanges;
    m_answers = answers;
    QCOMPARE(m_engine->CheckRequirements(), result);
    QStringList shown;
    for (const Box& box : std::as_const(m_boxes))
        shown.append(box.text);
    QCOMPARE(shown, texts);
    QCOMPARE(m_terminations, terminations);
    // answers.value(0) is false for an empty list. When the resolution question was accepted, the
    // display must have been asked for exactly the required 800x600.
    if (texts.contains(kResolutionQuestion) && answers.value(0))
        QCOMPARE(m_display.resolutionsAsked, QList<QSize>{QSize(800, 600)});
}

void TestStartup::memoryRule()
{
    // RAM is compared in whole megabytes, truncated. With 4096.5 MiB installed, megabytes is 4096:
    // RAM 4097 still passes and 4098 fails.
    const quint64 megabytes = TotalMemory() / 1024 / 1024;
    writeSettings(
        {{QStringLiteral("RAM=\"16\""), QStringLiteral("RAM=\"%1\"").arg(megabytes + 1)}});
    QVERIFY(m_engine->CheckRequirements());
    writeSettings(
        {{QStringLiteral("RAM=\"16\""), QStringLiteral("RAM=\"%1\"").arg(megabytes + 2)}});
    QVERIFY(!m_engine->CheckRequirements());
    QCOMPARE(m_boxes.last().text, QStringLiteral("Memoria insuficiente para esta aplicación"));
    // Failing memory shows its message and terminates exactly once.
    QCOMPARE(m_terminations, 1);
}

void TestStartup::missingNumbers_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("named");
    // Each row removes a number or replaces it with a word. Start-up must stop with a FatalError
    // that names the attribute in « » quotes.
    QTest::newRow("RAM missing") << "RAM=\"16\""
                                 << ""
                                 << "«RAM»";
    // Including alto and profundidad picks the pantalla ancho, since ventana also has ancho="800".
    QTest::newRow("ancho not a number") << "ancho=\"800\" alto=\"600\" profundidad"
                                        << "ancho=\"mucho\" alto=\"600\" profundidad"
                                        << "«ancho»";
    QTest::newRow("profundidad missing") << "profundidad=\"16\""
                                         << ""
                                         << "«profundidad»";
    QTest::newRow("flash version") << "version=\"1\""
                                   << "version=\"nueve\""
                                   << "«version»";
}

void TestStartup::missingNumbers()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, named);
    writeSettings({{from, to}});
    QVERIFY(!initialize());
    QVERIFY(!m_boxes.isEmpty());
    QCOMPARE(m_boxes.last().kind, MessageBoxes::Kind::FatalError);
    QVERIFY2(m_boxes.last().text.contains(named), qPrintable(m_boxes.last().text));
}

void TestStartup::windowNumbersFallBack_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QSize>("area");
    // Unlike the requirement numbers, a bad ventana width or height is only reported once through
    // ErrorBox; the area stays 800x600 and start-up succeeds without any message box.
    QTest::newRow("width") << "<ventana ancho=\"800\""
                           << "<ventana ancho=\"ancho\"" << QSize(800, 600);
    // The trailing /><Fuentes picks ventana's alto, because pantalla has the same alto="600" text
    // and the replacement would change both.
    QTest::newRow("height") << "alto=\"600\"/><Fuentes"
                            << "alto=\"600px\"/><Fuentes" << QSize(800, 600);
}

void TestStartup::windowNumbersFallBack()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QSize, area);
    QStringList errors;
    ErrorBox::setHook([&](const QString& text) { errors.append(text); });
    writeSettings({{from, to}});
    const bool started = initialize();
    ErrorBox::setHook({});
    QVERIFY(started);
    QCOMPARE(QSize(m_engine->AreaWidth, m_engine->AreaHeight), area);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("no es un valor entero válido")),
             qPrintable(errors[0]));
    QVERIFY(m_boxes.isEmpty());
}

void TestStartup::flashVersionWithPointOrComma_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("point") << "9.0";
    QTest::newRow("comma") << "9,0";
    QTest::newRow("whole") << "9";
}

void TestStartup::flashVersionWithPointOrComma()
{
    QFETCH(QString, version);
    // Whatever the locale, the comma is not mistaken for a thousands separator.
    const QLocale previous;
    // German uses a comma as the decimal separator and a point to group thousands, so both
    // spellings would be ambiguous to a locale-aware parse.
    QLocale::setDefault(QLocale(QLocale::German));
    writeSettings(
        {{QStringLiteral("version=\"1\""), QStringLiteral("version=\"%1\"").arg(version)}});
    const bool checked = m_engine->CheckFlashPlayer();
    // Restored before the checks, so a failure does not leave German as the default for later
    // cases.
    QLocale::setDefault(previous);
    QVERIFY(checked);
    QVERIFY(m_boxes.isEmpty());
}

// Depth 24 meets a requirement of 32 without any question or depth change, while 16 still asks;
// cancelling that question fails the check.
void TestStartup::trueColourMeetsThirtyTwoBits()
{
    writeSettings({{QStringLiteral("profundidad=\"16\""), QStringLiteral("profundidad=\"32\"")}});
    m_display.depth = 24;
    QVERIFY(m_engine->CheckRequirements());
    QVERIFY(m_boxes.isEmpty());
    QVERIFY(m_display.depthsAsked.isEmpty());
    m_display.depth = 16;
    m_answers = {false};
    QVERIFY(!m_engine->CheckRequirements());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, kDepthQuestion);
}

void TestStartup::areaIsCentredOnAChangedResolution()
{
    writeSettings({{QStringLiteral("<pantalla ancho=\"800\" alto=\"600\""),
                    QStringLiteral("<pantalla ancho=\"1024\" alto=\"768\"")}});
    // Even with sizeLags set on the display, the container is centred on the requested 1024x768:
    // (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84.
    m_display.size = QSize(800, 600);
    m_display.sizeLags = true;
    m_answers = {true};
    QWidget container;
    QVERIFY(initialize(&container));
    QCOMPARE(m_display.resolutionsAsked, QList<QSize>{QSize(1024, 768)});
    QCOMPARE(container.geometry(), QRect(QPoint(112, 84), QSize(800, 600)));
}

void TestStartup::areaIsCentredWithTruncation_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QPoint>("position");
    // The 800x600 area is centred with integer division: (1025 - 800) / 2 = 112.5 truncates to
    // 112, and 1280x1024 gives (480 / 2, 424 / 2) = (240, 212).
    QTest::newRow("1024x768") << QSize(1024, 768) << QPoint(112, 84);
    QTest::newRow("1025 wide") << QSize(1025, 768) << QPoint(112, 84);
    QTest::newRow("1280x1024") << QSize(1280, 1024) << QPoint(240, 212);
}

void TestStartup::areaIsCentredWithTruncation()
{
    QFETCH(QSize, screen);
    QFETCH(QPoint, position);
    m_display.size = screen;
    QWidget container;
    QVERIFY(initialize(&container));
    QCOMPARE(container.geometry(), QRect(position, QSize(800, 600)));
    // Initialize keeps the container it was given.
    QCOMPARE(m_engine->Container, &container);
}

void TestStartup::musicSwitch_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("on");
    // si matches without regard to case; the accented Sí and yes leave music off. Jukebox is
    // created only when music is on.
    QTest::newRow("si") << "si" << true;
    QTest::newRow("Si") << "Si" << true;
    QTest::newRow("Sí") << "Sí" << false;
    QTest::newRow("yes") << "yes" << false;
}

void TestStartup::musicSwitch()
{
    QFETCH(QString, word);
    QFETCH(bool, on);
    writeSettings({{QStringLiteral("activar=\"NO\""), QStringLiteral("activar=\"%1\"").arg(word)}});
    QVERIFY(initialize());
    QCOMPARE(m_engine->MusicOn, on);
    QCOMPARE(m_engine->Jukebox != nullptr, on);
}

void TestStartup::clientProfile()
{
    QVERIFY(initialize());
    // The name, logo, web address and key field are not in the written document, so they come from
    // the engine's defaults.
    const TOrvelCliente& c = m_engine->cliente();
    QCOMPARE(c.DatosNombre, QStringLiteral("Varnick Software"));
    QCOMPARE(c.DatosLogo, QStringLiteral("varnick.bmp"));
    QVERIFY(!c.DatosWeb.isEmpty());
    QCOMPARE(c.MonitorActivo, false);
    QCOMPARE(c.MonitorSeguimiento, QStringLiteral("EMAIL"));
    QCOMPARE(c.MonitorPeriodicidad, 45);
    QCOMPARE(c.LoginUbicacion, WindowsFolder());
    QCOMPARE(c.LoginCampoClave, QStringLiteral("9047"));

    // W in Ubicacion becomes WindowsFolder(), while a lower-case w stays as written; a
    // periodicidad that is not a number falls back to 30.
    writeSettings(
        {{QStringLiteral("Ubicacion=\"W\""), QStringLiteral("Ubicacion=\"w\"")},
         {QStringLiteral("periodicidad=\"45\""), QStringLiteral("periodicidad=\"a menudo\"")}});
    QVERIFY(initialize());
    QCOMPARE(m_engine->cliente().LoginUbicacion, QStringLiteral("w"));
    QCOMPARE(m_engine->cliente().MonitorPeriodicidad, 30);
}

void TestStartup::namesAndFonts()
{
    QVERIFY(initialize());
    // The full name becomes the application display name, and CurrentScreen is still empty right
    // after start-up.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Verolax completo"));
    QCOMPARE(m_engine->ClientShortName, QStringLiteral("Verolax"));
    QCOMPARE(m_engine->ClientID, QStringLiteral("V1"));
    QCOMPARE(m_engine->DefaultFontName, QStringLiteral("Liberation Sans"));
    QCOMPARE(m_engine->AreaWidth, 800);
    QCOMPARE(m_engine->CurrentScreen(), QString());
    QVERIFY(m_boxes.isEmpty()); // the missing font file is skipped without a message
}

void TestStartup::installRunsNoProgram_data()
{
    QTest::addColumn<QString>("install");
    // One row names a script in the drivers folder, one climbs out of the presentation and one
    // adds arguments; none may be run.
    QTest::newRow("installer in the drivers folder") << "instalar.sh";
    QTest::newRow("a program out of the presentation") << "../../../marca.sh";
    QTest::newRow("with arguments") << "instalar.sh --todo";
}

// The settings come from the agency: the Flash installer they name is
// read, logged and ignored, even when the movie runtime is too old.
void TestStartup::installRunsNoProgram()
{
    QFETCH(QString, install);
    // Either script would create the file ran, so its absence shows nothing was executed.
    const QByteArray marker = "#!/bin/sh\ntouch \"" + m_dir.filePath("ran").toUtf8() + "\"\n";
    for (const QString& script :
         {QStringLiteral("DAT/GENERAL/Drivers/instalar.sh"), QStringLiteral("marca.sh")}) {
        QDir().mkpath(QFileInfo(m_dir.filePath(script)).path());
        QFile file(m_dir.filePath(script));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(marker);
        file.close();
        // Made executable, so a launch would have succeeded had one been attempted.
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    }
    // Version 99 makes the installed player too old, which is when the install entry would come
    // into play.
    writeSettings({{QStringLiteral("version=\"1\" install=\"\""),
                    QStringLiteral("version=\"99\" install=\"%1\"").arg(install)}});
    // ignoreMessage also fails the case if the warning never comes, so both warnings are required.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("install Flash.*no program is run")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("older than Flash")));
    QVERIFY(m_engine->CheckFlashPlayer());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("ran"))));
    QVERIFY(m_boxes.isEmpty());
}

void TestStartup::fontOutOfThePresentationIsRefused()
{
    // The relative path climbs from the fonts folder to a system font that exists. InstallFonts
    // must log the refusal and still return true.
    writeSettings({{QStringLiteral("falta.ttf"),
                    QStringLiteral("../../../../../../../../usr/share/fonts/truetype/liberation2/"
                                   "LiberationSerif-Regular.ttf")}});
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^refused a file of the settings out of "
                                                           "the presentation.*LiberationSerif")));
    QVERIFY(m_engine->InstallFonts());
}

// A full application is needed for the containers, fonts and display name.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
