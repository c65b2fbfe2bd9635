/*
 * Tests the menu screen TformMenu by building it in a temporary program folder and emitting the
 * movie widget's fsCommand as if the movie had sent a command. After each command, the tests check
 * the shared globals CurrentMenu, CurrentMenuFolder, RegistrationCancelled, PhysicianRegistered
 * and CurrentRequest, the Engine's go timer and scheduled screen, the errors the fixture collected
 * and what the test PDF viewer recorded. Each test runs between Fixture::setUp in init and
 * Fixture::tearDown in cleanup, and showMenu runs the engine's two transition hooks so the screen
 * is left as a transition would leave it. Refused commands are checked by requiring exactly one
 * warning, and the operator-code tests close modal dialogs from timers that fire inside the
 * dialog's own event loop.
 */
#include "support/FormMenuFixture.h"

#include "controls/EffectsPanel.h"
#include "movie/MoviePlayer.h"
#include "movie/WebEngine.h"
#include "operator/OperatorGate.h"
#include "screens/DlgGestorPedidos.h"
#include "screens/FormMenu.h"
#include "support/OperatorCodeAnswer.h"
#include "support/PdfViewerWatch.h"
#include "support/TestPdf.h"
#include "support/TestPdfViewer.h"
#include "visit/MenuFolders.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

using namespace menutest;

namespace {

// Writes its arguments, one a line, to args.txt beside it.

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows that
// QFETCH reads in the slot of the same name.
class TestFormMenu final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the viewer is installed a single time and only reset
    // between tests.
    void initTestCase();
    void init();
    void cleanup();
    void prepares_data();
    void prepares();
    void colourThatIsNotANumber();
    void commands_data();
    void commands();
    void missingSectionIsRefused();
    void commandNoOneTakesIsLoggedOnce();
    void openSectionDocument_data();
    void openSectionDocument();
    void hostileCommands_data();
    void hostileCommands();
    void liesInside_data();
    void liesInside();
    void controlsOpenTheDispatcher();
    void controlsAskForTheCode_data();
    void controlsAskForTheCode();
    void screenFreedWhileTheDispatcherRuns();

private:
    // A prepared menu screen, as the transition that brings it in leaves it.
    std::unique_ptr<TformMenu> showMenu();
    // Returns what the installed PDF viewer recorded; after every command, the tests expect only
    // the single entry "<not run>".
    QStringList recorded() const;

    // Declared before m_fixture, so it is constructed first and destroyed after the fixture.
    TestPdfViewer m_viewer;
    Fixture m_fixture;
};

void TestFormMenu::initTestCase()
{
    m_viewer.install();
}

void TestFormMenu::init()
{
    m_fixture.setUp();
    // The viewer is reset after the fixture is rebuilt, so each test starts with nothing recorded.
    m_viewer.reset();
    // A four-reference catalogue for OPCION2 is written for every test, so entering section 2
    // finds one; commands and hostileCommands count these 4 lines.
    writeFile(m_fixture.program(QStringLiteral("DAT/Interfaz/OPCION2/XML/REFERENCIAS.XML")),
              catalogue(4));
}

void TestFormMenu::cleanup()
{
    m_fixture.tearDown();
}

std::unique_ptr<TformMenu> TestFormMenu::showMenu()
{
    // The constructor alone already sets the background colour and installs Engine's
    // OnBeforeTransition and OnAfterTransition, as colourThatIsNotANumber shows.
    auto form = std::make_unique<TformMenu>(m_fixture.dlgMensaje(), m_fixture.visit());
    // Both hooks run in the order a transition calls them: before, then after. Tests that need a
    // fully prepared screen go through here rather than the constructor.
    Engine->DoBeforeTransition();
    Engine->DoAfterTransition();
    return form;
}

QStringList TestFormMenu::recorded() const
{
    return m_viewer.recorded();
}

void TestFormMenu::prepares_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("movie");
    // The folder and movie keep the case of CurrentMenu: "menu" gives DAT/Interfaz/menu/menu.html,
    // not MENU. The main menu plays menu.html and a section plays seccion.html.
    QTest::newRow("main menu") << "MENU"
                               << "DAT/Interfaz/MENU/menu.html";
    QTest::newRow("main menu from the sending screen") << "menu"
                                                       << "DAT/Interfaz/menu/menu.html";
    QTest::newRow("section") << "OPCION2"
                             << "DAT/Interfaz/OPCION2/seccion.html";
    // No movie element: the folder alone, and the movie area stays empty.
    QTest::newRow("section without movie") << "OPCION7"
                                           << "DAT/Interfaz/OPCION7/";
}

void TestFormMenu::prepares()
{
    QFETCH(QString, menu);
    QFETCH(QString, movie);
    CurrentMenu = menu;
    const auto form = showMenu();
    QCOMPARE(form->fondo()->geometry(), QRect(0, 0, 1024, 768));
    QCOMPARE(form->fondo()->color(), QColor(0, 0xFF, 0));
    // The folder always ends in a slash: "OPCION2" gives <program>/DAT/Interfaz/OPCION2/, so
    // callers append file names such as XML/REFERENCIAS.XML directly.
    QCOMPARE(CurrentMenuFolder, m_fixture.program(QStringLiteral("DAT/Interfaz/") + menu + "/"));
    QCOMPARE(form->flashMenu()->movie(), m_fixture.program(movie));
    // The movie widget must be a child of the background widget, placed at its offset inside the
    // 1024 by 768 area.
    QCOMPARE(form->flashMenu()->parentWidget(), form->fondo());
    QCOMPARE(form->flashMenu()->geometry(), QRect(12, 34, 1000, 700));
    QVERIFY(!form->flashMenu()->isContextMenuEnabled());
    QVERIFY(m_fixture.errors.isEmpty());
}

void TestFormMenu::colourThatIsNotANumber()
{
    // The fixture is rebuilt with a colour value that is not an integer; cleanup tears it down
    // again afterwards.
    m_fixture.tearDown();
    m_fixture.setUp(QStringLiteral("rojo"));
    CurrentMenu = QStringLiteral("MENU");
    // Built without showMenu, so only what the constructor does is checked here.
    const auto form = std::make_unique<TformMenu>(m_fixture.dlgMensaje(), m_fixture.visit());
    QCOMPARE(m_fixture.errors, QStringList{QStringLiteral("'rojo' no es un valor entero válido")});
    // The default white is used and the screen is prepared as usual.
    QCOMPARE(form->fondo()->color(), QColor(Qt::white));
    // The hooks being set shows that a bad colour does not stop the screen from preparing.
    QVERIFY(Engine->OnBeforeTransition);
    QVERIFY(Engine->OnAfterTransition);
}

void TestFormMenu::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("args");
    // Each row sets this flag, and PhysicianRegistered is always set to true before the command,
    // so the last two columns show which commands clear them.
    QTest::addColumn<bool>("cancelled"); // RegistrationCancelled before
    QTest::addColumn<QString>("chosen"); // references chosen before, in OPCION1
    QTest::addColumn<QString>("screen"); // scheduled screen, empty: none
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("menu"); // CurrentMenu after
    QTest::addColumn<bool>("cancelledAfter");
    QTest::addColumn<bool>("registeredAfter");
    QTest::addColumn<QStringList>("pedido");

    // The menu every row starts in, and the one expected after commands that do not enter a
    // section.
    const QString s1 = QStringLiteral("OPCION1");
    const QStringList none;
    const QStringList oneThree{"1", "3"};
    // Back to the main menu.
    QTest::newRow("IRA MENU, nothing chosen") << "IRA"
                                              << "MENU" << true << ""
                                              << "Menu" << 10 << "MENU" << false << true << none;
    QTest::newRow("IRA menu in lower case") << "IRA"
                                            << "menu" << true << ""
                                            << "Menu" << 10 << "MENU" << false << true << none;
    // With "3,1" chosen, the same command schedules Envio instead and stays in OPCION1. The flag
    // is kept, and the choice reads back sorted as {"1","3"}.
    QTest::newRow("IRA MENU with references chosen")
        << "IRA"
        << "MENU" << true << "3,1"
        << "Envio" << 10 << s1 << true << true << oneThree;
    // Entering a section: catalogue loaded, choice emptied.
    QTest::newRow("IRA 2, registration first")
        << "IRA"
        << "2" << false << "3,1"
        << "Registro" << 10 << "OPCION2" << false << true << none;
    QTest::newRow("IRA 2, registration postponed")
        << "IRA"
        << "2" << true << "3,1"
        << "Menu" << 10 << "OPCION2" << true << true << none;
    QTest::newRow("ira in lower case") << "ira"
                                       << "2" << true << ""
                                       << "Menu" << 10 << "OPCION2" << true << true << none;
    // Postponing registration.
    QTest::newRow("CANCELARREGISTRO TRUE") << "CANCELARREGISTRO"
                                           << "TRUE" << false << ""
                                           << "" << 0 << s1 << true << false << none;
    QTest::newRow("CANCELARREGISTRO true") << "CANCELARREGISTRO"
                                           << "true" << false << ""
                                           << "" << 0 << s1 << true << false << none;
    QTest::newRow("CANCELARREGISTRO other text") << "CANCELARREGISTRO"
                                                 << "sí" << true << ""
                                                 << "" << 0 << s1 << false << false << none;
    QTest::newRow("CANCELARREGISTRO empty") << "CANCELARREGISTRO"
                                            << "" << true << ""
                                            << "" << 0 << s1 << false << false << none;
    QTest::newRow("cancelarRegistro mixed case") << "cancelarRegistro"
                                                 << "True" << false << ""
                                                 << "" << 0 << s1 << true << false << none;
    // Asking for references.
    QTest::newRow("ONPEDIRMASINFO") << "ONPEDIRMASINFO"
                                    << "3, 1,3" << false << ""
                                    << "" << 0 << s1 << false << true << oneThree;
    QTest::newRow("ONPEDIRMASINFO adds to the choice")
        << "onPedirMasInfo"
        << "4" << false << "3,1"
        << "" << 0 << s1 << false << true << QStringList{"1", "3", "4"};
    // Only the lower-case word "undefined" is skipped; "Undefined" is kept as text.
    QTest::newRow("ONPEDIRMASINFO undefined adds nothing")
        << "ONPEDIRMASINFO"
        << "undefined" << false << "3"
        << "" << 0 << s1 << false << true << QStringList{"3"};
    QTest::newRow("ONPEDIRMASINFO Undefined is a text")
        << "ONPEDIRMASINFO"
        << "Undefined" << false << ""
        << "" << 0 << s1 << false << true << QStringList{"", "Undefined"};
    // Other screens.
    QTest::newRow("ONENVIARREFERENCIAS") << "ONENVIARREFERENCIAS"
                                         << "" << false << ""
                                         << "Envio" << 10 << s1 << false << true << none;
    // ONQUIT schedules SALIR after 100 ms whatever its arguments are, and in any letter case.
    QTest::newRow("ONQUIT") << "ONQUIT"
                            << "" << false << ""
                            << "SALIR" << 100 << s1 << false << true << none;
    QTest::newRow("onquit") << "onquit"
                            << "x" << false << ""
                            << "SALIR" << 100 << s1 << false << true << none;
    // The engine's link commands come first.
    QTest::newRow("PANTALLA") << "PANTALLA"
                              << "Registro,más" << true << ""
                              << "Registro" << 100 << s1 << true << true << none;
    // Anything else changes nothing.
    QTest::newRow("unknown") << "IRAMENU"
                             << "2" << true << "1"
                             << "" << 0 << s1 << true << true << QStringList{"1"};
    QTest::newRow("empty") << ""
                           << "" << false << "1"
                           << "" << 0 << s1 << false << true << QStringList{"1"};
}

void TestFormMenu::commands()
{
    QFETCH(QString, command);
    QFETCH(QString, args);
    QFETCH(bool, cancelled);
    QFETCH(QString, chosen);
    QFETCH(QString, screen);
    QFETCH(int, delay);
    QFETCH(QString, menu);
    QFETCH(bool, cancelledAfter);
    QFETCH(bool, registeredAfter);
    QFETCH(QStringList, pedido);

    // OPCION1 gets a three-reference catalogue, so the line count at the end tells whether
    // OPCION2's four-reference one was loaded.
    writeFile(m_fixture.program(QStringLiteral("DAT/Interfaz/OPCION1/XML/REFERENCIAS.XML")),
              catalogue(3));
    CurrentMenu = QStringLiteral("OPCION1");
    const auto form = showMenu();
    // The catalogue is loaded and the choice made before the flags are set, so each row's starting
    // state is exactly as its columns say.
    CurrentRequest->LoadCatalogue(CurrentMenuFolder + QStringLiteral("XML/REFERENCIAS.XML"));
    CurrentRequest->AddReferences(chosen);
    RegistrationCancelled = cancelled;
    PhysicianRegistered = true;

    emit form->flashMenu()->fsCommand(command, args);

    QVERIFY2(m_fixture.errors.isEmpty(), qPrintable(m_fixture.errors.join('\n')));
    // The timer runs exactly when a screen was scheduled, and the interval is compared only in
    // that case.
    QCOMPARE(Engine->GoTimer().isActive(), !screen.isEmpty());
    QCOMPARE(Engine->CurrentScreen(), screen);
    if (!screen.isEmpty())
        QCOMPARE(Engine->GoTimer().interval(), delay);
    QCOMPARE(CurrentMenu, menu);
    // Only entering a section changes the folder; the main menu's is set when it is prepared.
    const QString folder = menu == QLatin1String("OPCION2") ? menu : QStringLiteral("OPCION1");
    QCOMPARE(CurrentMenuFolder, m_fixture.program(QStringLiteral("DAT/Interfaz/") + folder + "/"));
    QCOMPARE(RegistrationCancelled, cancelledAfter);
    QCOMPARE(PhysicianRegistered, registeredAfter);
    QCOMPARE(CurrentRequest->pedido(), pedido);
    // Entering section 2 loaded its catalogue.
    QList<ReferenceLine> lines;
    CurrentRequest->ListReferences(lines);
    // Four lines means that entering OPCION2 loaded the catalogue written in init; three means the
    // OPCION1 catalogue is still loaded.
    QCOMPARE(lines.size(), menu == QLatin1String("OPCION2") ? 4 : 3);
}

void TestFormMenu::missingSectionIsRefused()
{
    CurrentMenu = QStringLiteral("MENU");
    const auto form = showMenu();
    CurrentRequest->AddReferences(QStringLiteral("1,2"));
    // However often the movie asks: one line, no box, and the screen stays.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^refused IRA")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    for (int i = 0; i < 3; ++i)
        emit form->flashMenu()->fsCommand(QStringLiteral("IRA"), QStringLiteral("5"));
    QVERIFY2(m_fixture.errors.isEmpty(), qPrintable(m_fixture.errors.join('\n')));
    QCOMPARE(CurrentMenu, QStringLiteral("MENU"));
    // The choice made before the refused commands is left untouched.
    QCOMPARE(CurrentRequest->pedido(), (QStringList{"1", "2"}));
    QVERIFY(!Engine->GoTimer().isActive());
}

namespace {

// Points at the test's list only while collectUnhandled is installed, and is null otherwise.
QStringList* unhandledLines = nullptr;

// Keeps only lines starting with the given prefix. Every other message is swallowed for as long as
// this handler is installed.
void collectUnhandled(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (text.startsWith(QLatin1String("movie command taken by no one")))
        unhandledLines->append(text);
}

} // namespace

void TestFormMenu::commandNoOneTakesIsLoggedOnce()
{
    CurrentMenu = QStringLiteral("MENU");
    const auto form = showMenu();
    // Records each movieCommand the visit emits; the tests read argument 0 as the command and
    // argument 1 as whether it was taken.
    QSignalSpy heard(&m_fixture.visit(), &Visit::movieCommand);
    QStringList lines;
    unhandledLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(&collectUnhandled);
    // The same unknown command sent with three different arguments must give a single line, so
    // logging is counted per command name, not per call.
    for (int i = 0; i < 3; ++i)
        emit form->flashMenu()->fsCommand(QStringLiteral("Desconocida"), QString::number(i));
    emit form->flashMenu()->fsCommand(QStringLiteral("IRAMENU"), QString());
    emit form->flashMenu()->fsCommand(QStringLiteral("onQuit"), QString());
    // The previous handler is restored before any QCOMPARE, so failure messages reach the normal
    // output.
    qInstallMessageHandler(previous);
    unhandledLines = nullptr;
    QCOMPARE(lines.size(), 2);
    // The line carries the command name upper-cased, even though it was sent as "Desconocida".
    QVERIFY(lines[0].contains(QLatin1String("DESCONOCIDA")));
    QVERIFY(lines[1].contains(QLatin1String("IRAMENU")));
    // The visit hears of each, and whether it was taken.
    QCOMPARE(heard.size(), 5);
    QCOMPARE(heard.at(3).at(1).toBool(), false);
    QCOMPARE(heard.at(4).at(0).toString(), QStringLiteral("onQuit"));
    QCOMPARE(heard.at(4).at(1).toBool(), true);
    QVERIFY(m_fixture.errors.isEmpty());
}

void TestFormMenu::openSectionDocument_data()
{
    QTest::addColumn<QString>("section"); // CurrentMenu of the screen
    QTest::addColumn<QString>("folder");  // CurrentMenuFolder at the command, empty: as prepared
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("opened"); // relative to the temporary folder, empty: nothing
    QTest::newRow("section document") << "OPCION2"
                                      << ""
                                      << "guia.pdf"
                                      << "programa/DAT/Interfaz/OPCION2/PDF/guia.pdf";
    // A backslash name with different letter case resolves to the existing lower-case file under
    // the existing OPCION2 folder, even when CurrentMenu is "opcion2".
    QTest::newRow("Windows name in another case")
        << "opcion2"
        << ""
        << "SUB\\Anexo.PDF"
        << "programa/DAT/Interfaz/OPCION2/PDF/sub/anexo.pdf";
    QTest::newRow("main menu document") << "MENU"
                                        << ""
                                        << "0.pdf"
                                        << "programa/DAT/Interfaz/MENU/PDF/0.pdf";
    // OPCION2/x.pdf exists, but the name leaves the PDF folder, so nothing opens.
    QTest::newRow("climbs out of the folder") << "OPCION2"
                                              << ""
                                              << "../x.pdf"
                                              << "";
    QTest::newRow("climbs out of the program") << "OPCION2"
                                               << ""
                                               << "../../../../../fuera/x.pdf"
                                               << "";
    QTest::newRow("absolute") << "OPCION2"
                              << ""
                              << "/etc/x.pdf"
                              << "";
    // Here the section folder resolves to outside/fuera/, where PDF/x.pdf exists; the document is
    // still refused because the folder itself is outside the program.
    QTest::newRow("section outside the program") << "OPCION2"
                                                 << "DAT/Interfaz/OPCION/../../../../fuera/"
                                                 << "x.pdf"
                                                 << "";
    // OPCION9 is a symbolic link to outside/fuera, so following the link leaves the program.
    QTest::newRow("section linked outside the program") << "OPCION2"
                                                        << "DAT/Interfaz/OPCION9/"
                                                        << "x.pdf"
                                                        << "";
}

void TestFormMenu::openSectionDocument()
{
    QFETCH(QString, section);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, opened);
    writeFile(m_fixture.program(QStringLiteral("DAT/Interfaz/OPCION2/PDF/guia.pdf")),
              makeTestPdf(2));
    writeFile(m_fixture.program(QStringLiteral("DAT/Interfaz/OPCION2/PDF/sub/anexo.pdf")),
              makeTestPdf(2));
    writeFile(m_fixture.program(QStringLiteral("DAT/Interfaz/OPCION2/x.pdf")), "%PDF-1.4\n");
    writeFile(m_fixture.program(QStringLiteral("DAT/Interfaz/MENU/PDF/0.pdf")), makeTestPdf(2));
    writeFile(m_fixture.outside(QStringLiteral("fuera/PDF/x.pdf")), "%PDF-1.4\n");
    writeFile(m_fixture.outside(QStringLiteral("fuera/x.pdf")), "%PDF-1.4\n");
    // Creates OPCION so that the ".." path in the "section outside the program" row passes through
    // an existing directory.
    QDir().mkpath(m_fixture.program(QStringLiteral("DAT/Interfaz/OPCION")));
    QVERIFY(QFile::link(m_fixture.outside(QStringLiteral("fuera")),
                        m_fixture.program(QStringLiteral("DAT/Interfaz/OPCION9"))));

    CurrentMenu = section;
    const auto form = showMenu();
    if (!folder.isEmpty())
        CurrentMenuFolder = m_fixture.program(folder);
    PdfViewerWatch watch;
    emit form->flashMenu()->fsCommand(QStringLiteral("abrirFichero"), name);
    // The document is shown inside the program until it is closed.
    const QStringList expected =
        opened.isEmpty()
            ? QStringList{}
            : QStringList{QFileInfo(opened).completeBaseName() + QStringLiteral(": 2")};
    QCOMPARE(watch.shown, expected);
    // A document is shown inside the program, so the external viewer never records a run.
    QCOMPARE(recorded(), QStringList{QStringLiteral("<not run>")});
    QVERIFY(!Engine->GoTimer().isActive());
}

void TestFormMenu::hostileCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("args");
    QTest::newRow("IRA up and out") << "IRA"
                                    << "/../../../../fuera";
    QTest::newRow("IRA up and out, Windows way") << "IRA"
                                                 << "2\\..\\..\\..\\..\\fuera";
    QTest::newRow("IRA to a section linked outside") << "IRA"
                                                     << "9";
    QTest::newRow("IRA with a line break") << "IRA"
                                           << "2\n";
    QTest::newRow("ABRIRFICHERO CONF.INI") << "ABRIRFICHERO"
                                           << "..\\..\\..\\CONF.INI";
    QTest::newRow("ABRIRFICHERO database") << "ABRIRFICHERO"
                                           << "../../../../KMX/orders.db";
    QTest::newRow("ABRIRFICHERO desktop entry") << "ABRIRFICHERO"
                                                << "lanzar.desktop";
    QTest::newRow("ABRIRFICHERO Java") << "ABRIRFICHERO"
                                       << "programa.JAR";
    QTest::newRow("ABRIRFICHERO link to CONF.INI") << "ABRIRFICHERO"
                                                   << "alias.pdf";
    QTest::newRow("VERARCHIVO CONF.INI") << "VERARCHIVO"
                                         << "conf.INI";
    QTest::newRow("MAILTO two addresses") << "MAILTO"
                                          << "a@clinica.es;b@fuera.example";
}

void TestFormMenu::hostileCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, args);
    // Plants files that must not be reachable from the movie: the settings file, a database, a
    // desktop entry and a jar inside the PDF folder, and a link named like a PDF that points at
    // the settings file.
    writeFile(m_fixture.program(QStringLiteral("DAT/CONF.INI")), "[MAIL]\nPassword=s3creto\n");
    writeFile(m_fixture.program(QStringLiteral("KMX/orders.db")), "");
    writeFile(m_fixture.program(QStringLiteral("DAT/Interfaz/OPCION2/PDF/lanzar.desktop")),
              "[Desktop Entry]\nType=Application\nExec=/bin/true\n");
    writeFile(m_fixture.program(QStringLiteral("DAT/Interfaz/OPCION2/PDF/programa.JAR")), "PK");
    QVERIFY(QFile::link(m_fixture.program(QStringLiteral("DAT/CONF.INI")),
                        m_fixture.program(QStringLiteral("DAT/Interfaz/OPCION2/PDF/alias.pdf"))));
    // The section linked outside holds a nine-reference catalogue, so loading it would change the
    // line count checked at the end.
    writeFile(m_fixture.outside(QStringLiteral("fuera/XML/REFERENCIAS.XML")), catalogue(9));
    QVERIFY(QFile::link(m_fixture.outside(QStringLiteral("fuera")),
                        m_fixture.program(QStringLiteral("DAT/Interfaz/OPCION9"))));

    CurrentMenu = QStringLiteral("OPCION2");
    const auto form = showMenu();
    CurrentRequest->LoadCatalogue(CurrentMenuFolder + QStringLiteral("XML/REFERENCIAS.XML"));
    CurrentRequest->AddReferences(QStringLiteral("1,3"));
    // Saved to show that the refused command leaves the folder unchanged.
    const QString folder = CurrentMenuFolder;

    // Refused, logged once, and the screen stays as it was.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^refused")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    emit form->flashMenu()->fsCommand(command, args);
    QVERIFY2(m_fixture.errors.isEmpty(), qPrintable(m_fixture.errors.join('\n')));
    QCOMPARE(recorded(), QStringList{QStringLiteral("<not run>")});
    QVERIFY(!Engine->GoTimer().isActive());
    QCOMPARE(CurrentMenu, QStringLiteral("OPCION2"));
    QCOMPARE(CurrentMenuFolder, folder);
    QCOMPARE(CurrentRequest->pedido(), (QStringList{"1", "3"}));
    QList<ReferenceLine> lines;
    CurrentRequest->ListReferences(lines);
    // Still four lines: the OPCION2 catalogue stays loaded and the outside catalogue was never
    // read.
    QCOMPARE(lines.size(), 4);
}

void TestFormMenu::liesInside_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inside");
    // The folder itself counts as inside, backslashes count as separators, and ".." is resolved
    // before comparing: /a/b/c/../d stays inside while /a/b/c/../../d leaves.
    QTest::newRow("below") << "/a/b/"
                           << "/a/b/c/PDF" << true;
    QTest::newRow("itself") << "/a/b/"
                            << "/a/b" << true;
    QTest::newRow("Windows way") << "/a/b/"
                                 << "/a/b/DAT\\Interfaz\\MENU\\PDF" << true;
    QTest::newRow("dots that stay") << "/a/b/"
                                    << "/a/b/c/../d" << true;
    QTest::newRow("dots that leave") << "/a/b/"
                                     << "/a/b/c/../../d" << false;
    // A shared string prefix is not enough, because the match must end at a separator. Relative
    // paths and an empty folder always give false.
    QTest::newRow("same prefix") << "/a/b/"
                                 << "/a/bc/d" << false;
    QTest::newRow("relative") << "/a/b/"
                              << "PDF" << false;
    QTest::newRow("no folder") << ""
                               << "/a/b" << false;
}

void TestFormMenu::liesInside()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QFETCH(bool, inside);
    QCOMPARE(LiesInside(folder, path), inside);
}

void TestFormMenu::controlsOpenTheDispatcher()
{
    CurrentMenu = QStringLiteral("MENU");
    const auto form = showMenu();
    QString shown;
    QWidget* owner = nullptr;
    bool modal = false;
    // The command blocks inside the dialog's modal loop, so this timer fires there every 5 ms
    // until a modal dialog is active. It then records the dialog and rejects it.
    QTimer close;
    close.setInterval(5);
    connect(&close, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        close.stop();
        shown = QString::fromLatin1(dialog->metaObject()->className());
        owner = dialog->parentWidget();
        modal = dialog->isModal();
        dialog->reject();
    });
    close.start();
    emit form->flashMenu()->fsCommand(QStringLiteral("OnControles"), QString());
    // The command returns once the dialog is closed, and it was freed then.
    QCOMPARE(shown, QStringLiteral("TdlgGestorPedidos"));
    // The dialog must be owned by the screen itself, not by the background or movie widget.
    QCOMPARE(owner, form.get());
    QVERIFY(modal);
    // No QDialog is left under the screen once the command returns.
    QVERIFY(!form->findChild<QDialog*>());
    QVERIFY(!Engine->GoTimer().isActive());
}

void TestFormMenu::controlsAskForTheCode_data()
{
    // The code written to the settings file when codeSet is true. Comparison is case-sensitive, as
    // the upper-case row shows.
    const QString right = QStringLiteral("operador-2026");
    const QString wrong = QStringLiteral("visitante");
    const QString wrongCode = OperatorCodeDialog::kWrongCode;
    const QString paused = OperatorCodeDialog::kPaused.arg(OperatorGate::kFirstPauseSeconds);
    QTest::addColumn<bool>("codeSet");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QStringList>("refusals");
    // No code set: open to anyone, as the checker warns.
    QTest::newRow("no code set") << false << QStringList() << true << QStringList();
    QTest::newRow("the right code") << true << QStringList{right} << true << QStringList();
    QTest::newRow("a wrong code, then the right one")
        << true << QStringList{wrong, right} << true << QStringList{wrongCode};
    QTest::newRow("a wrong code, then cancelled")
        << true << QStringList{wrong} << false << QStringList{wrongCode};
    QTest::newRow("cancelled") << true << QStringList() << false << QStringList();
    QTest::newRow("in another letter case")
        << true << QStringList{right.toUpper()} << false << QStringList{wrongCode};
    // The third wrong code starts the pause: the right one is not checked.
    QTest::newRow("the right code during the pause")
        << true << QStringList{wrong, wrong, wrong, right} << false
        << QStringList{wrongCode, wrongCode, paused, paused};
}

void TestFormMenu::controlsAskForTheCode()
{
    QFETCH(bool, codeSet);
    QFETCH(QStringList, typed);
    QFETCH(bool, opens);
    QFETCH(QStringList, refusals);
    const QString conf = m_fixture.program(QStringLiteral("DAT/CONF.INI"));
    // The settings file starts without a code; setCode adds one only for rows that need it.
    writeFile(conf, "[GENERAL]\r\nDelegadoNombre=Laura\r\n");
    if (codeSet)
        OperatorCodeAnswer::setCode(conf, QStringLiteral("operador-2026"));
    CurrentMenu = QStringLiteral("MENU");
    const auto form = showMenu();

    // Answers the code prompts in the given order. Rows whose list ends before the right code
    // expect the dialog not to open.
    OperatorCodeAnswer answer(typed);
    bool shown = false;
    QTimer close;
    close.setInterval(5);
    // Closes the dispatcher as soon as it becomes modal, so shown tells whether the code was
    // accepted.
    connect(&close, &QTimer::timeout, this, [&] {
        if (auto* dialog = qobject_cast<TdlgGestorPedidos*>(QApplication::activeModalWidget())) {
            shown = true;
            dialog->reject();
        }
    });
    close.start();
    emit form->flashMenu()->fsCommand(QStringLiteral("ONCONTROLES"), QString());
    QCOMPARE(answer.asked(), codeSet);
    QCOMPARE(shown, opens);
    QCOMPARE(answer.refusals(), refusals);
    // Whether the dispatcher opened or not, no dialog is left under the screen.
    QVERIFY(!form->findChild<QDialog*>());
}

void TestFormMenu::screenFreedWhileTheDispatcherRuns()
{
    CurrentMenu = QStringLiteral("MENU");
    // Ownership moves to a QPointer, so the deletion below is tracked and the pointer reads null
    // afterwards.
    QPointer<TformMenu> form = showMenu().release();
    // The next screen comes in while the dialog is open and frees this one.
    QTimer replace;
    replace.setInterval(5);
    // Deletes the screen while its dispatcher is running modally, which also deletes the dialog it
    // owns.
    connect(&replace, &QTimer::timeout, this, [&] {
        if (QApplication::activeModalWidget()) {
            replace.stop();
            delete form.data();
        }
    });
    replace.start();
    emit form->flashMenu()->fsCommand(QStringLiteral("ONCONTROLES"), QString());
    // The command must return after its screen was freed mid-call, with the screen gone and no
    // modal dialog left active.
    QVERIFY(!form);
    QVERIFY(!QApplication::activeModalWidget());
}

int main(int argc, char** argv)
{
    // Runs before the QApplication is constructed, so main is written out by hand and then passes
    // the arguments to QTest::qExec.
    WebEngine::prepareProcess();
    QApplication app(argc, argv);
    TestFormMenu test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formmenu.moc"
