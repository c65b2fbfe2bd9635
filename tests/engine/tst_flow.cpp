/*
 * Drives TLumoraEngine's screen navigation and command handling. init() builds a fresh engine from
 * the presentation's settings and records each OnScreen name in m_shown. GoTo schedules a change
 * on GoTimer. fire() runs that change by hand, so a scripted sequence can be compared with the
 * screens shown and the history left behind. The RunCommand tests cover PANTALLA, MAILTO with a
 * URL handler that catches links, and VERARCHIVO over temporary program folders and links, with
 * TestPdfViewer and PdfViewerWatch recording what opened. The global ProgramFolder is set for each
 * such run and cleared right after it.
 */
#include "support/PdfViewerWatch.h"
#include "support/TestPdf.h"
#include "support/TestPdfViewer.h"

#include "core/Globals.h"
#include "engine/LumoraEngine.h"
#include "support/TestPaths.h"

#include <QDesktopServices>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <unistd.h>

// Receives the "mailto:" links the engine asks the desktop to open.
class MailCatcher final : public QObject
{
    Q_OBJECT

public:
    // Links in the order they arrived; an empty list means the engine opened none.
    QList<QUrl> urls;

public slots:
    // QDesktopServices finds this slot by the name "open" and calls it with the QUrl.
    void open(const QUrl& url) { urls.append(url); }
};

class TestFlow final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void goToSchedulesAndShowsOnce();
    void backAndForth_data();
    void backAndForth();
    void anteriorInSmallLetters();
    void historyOfADayStaysBounded();
    void nextScreenName_data();
    void nextScreenName();
    void runCommand_data();
    void runCommand();
    void mailtoOpensTheMailProgram_data();
    void mailtoOpensTheMailProgram();
    void verArchivoStaysInTheProgramFolder_data();
    void verArchivoStaysInTheProgramFolder();
    void kioskOpensNoOutsideProgram();
    void oneShotCallbacks();

private:
    void fire();

    // Recreated in init(), so each test starts with an idle timer and an empty history.
    std::unique_ptr<TLumoraEngine> m_engine;
    QStringList m_shown;
    QTemporaryDir m_dir;
};

void TestFlow::init()
{
    m_engine = std::make_unique<TLumoraEngine>();
    m_engine->setXmlSettings((testpaths::presentationDir() + QStringLiteral("/DAT/SETTINGS.XML")));
    m_shown.clear();
    m_engine->OnScreen = [this](const QString& name) {
        m_shown.append(name);
    };
}

void TestFlow::verArchivoStaysInTheProgramFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown"); // the viewer's "title: pages"; empty when refused
    // Backslash separators, relative to DAT; ..\DOCS stays inside the program folder.
    QTest::newRow("..\\DOCS from DAT") << "..\\DOCS\\x.pdf"
                                       << "x: 2";
    QTest::newRow("beside the settings") << "y.pdf"
                                         << "y: 1";
    // Two levels up leaves the program folder, so the file is refused even though it is a real
    // PDF.
    QTest::newRow("out of the program's folder") << "..\\..\\fuera.pdf"
                                                 << "";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "";
    // CONF.INI is refused in either letter case.
    QTest::newRow("CONF.INI") << "CONF.INI"
                              << "";
    QTest::newRow("conf.ini") << "conf.ini"
                              << "";
    QTest::newRow("database") << "..\\KMX\\ORDERS.DB"
                              << "";
    // The database and its write-ahead file are refused whatever the separator or letter case.
    QTest::newRow("write-ahead log, small letters") << "../kmx/orders.db-wal"
                                                    << "";
    // Files that could launch something are refused even inside the folder.
    QTest::newRow("desktop entry") << "lanzar.desktop"
                                   << "";
    QTest::newRow("Java") << "programa.jar"
                          << "";
    // A symbolic link named .pdf is judged by its target: outside the folder, or a refused file.
    QTest::newRow("link out") << "enlace.pdf"
                              << "";
    QTest::newRow("link to CONF.INI") << "alias.pdf"
                                      << "";
    QTest::newRow("link to a program") << "falso.pdf"
                                       << "";
    // A hard link is no symbolic link, yet it shares its contents with CONF.INI and is refused.
    QTest::newRow("hard link to CONF.INI, named PDF") << "x.pdf.pdf"
                                                      << "";
    // The name ends in .pdf, but the contents are not a PDF.
    QTest::newRow("copy of CONF.INI, named PDF") << "copia.pdf"
                                                 << "";
    // Cut at 255 characters, this path would name the decoy beside it.
    QTest::newRow("a path of 300 characters")
        << QStringLiteral("largo/") + QString(230, u'l') + QStringLiteral(".pdf/") +
               QString(60, u'm') + QStringLiteral("/z.pdf")
        << "z: 3";
    QTest::newRow("a page") << "pagina.html"
                            << "";
}

void TestFlow::verArchivoStaysInTheProgramFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    // Records what outside program runs; recorded() gives "<not run>" when none does.
    TestPdfViewer desktop;
    desktop.install();
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("programa/"));
    writeFile(program + QStringLiteral("DAT/SETTINGS.XML"), "<p/>");
    writeFile(program + QStringLiteral("DAT/y.pdf"), makeTestPdf(1));
    writeFile(program + QStringLiteral("DOCS/x.pdf"), makeTestPdf(2));
    writeFile(program + QStringLiteral("DAT/CONF.INI"), "[MAIL]\nPassword=s3creto\n");
    writeFile(program + QStringLiteral("DAT/copia.pdf"), "[MAIL]\nPassword=s3creto\n");
    // POSIX link() makes a hard link and returns 0 on success.
    QCOMPARE(::link(QFile::encodeName(program + QStringLiteral("DAT/CONF.INI")).constData(),
                    QFile::encodeName(program + QStringLiteral("DAT/x.pdf.pdf")).constData()),
             0);
    writeFile(program + QStringLiteral("KMX/ORDERS.DB"), "");
    writeFile(program + QStringLiteral("KMX/ORDERS.DB-wal"), "");
    writeFile(program + QStringLiteral("DAT/lanzar.desktop"),
              "[Desktop Entry]\nType=Application\nExec=/bin/true\n");
    writeFile(program + QStringLiteral("DAT/programa.jar"), "PK");
    writeFile(program + QStringLiteral("DAT/pagina.html"), "<p>Hola</p>");
    writeFile(root.filePath(QStringLiteral("fuera.pdf")), makeTestPdf(1));
    const QString longFolder = program + QStringLiteral("DAT/largo/") + QString(230, u'l');
    const QString longPath =
        longFolder + QStringLiteral(".pdf/") + QString(60, u'm') + QStringLiteral("/z.pdf");
    writeFile(longPath, makeTestPdf(3));
    // The path must be longer than 255 characters so that a cut would name a different file.
    QVERIFY(longPath.size() > 300);
    // The decoy is a one-page PDF with another title, so a cut path would show something other
    // than "z: 3".
    writeFile(longPath.left(255), makeTestPdf(1, QStringLiteral("Señuelo")));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("fuera.pdf")),
                        program + QStringLiteral("DAT/enlace.pdf")));
    QVERIFY(QFile::link(program + QStringLiteral("DAT/CONF.INI"),
                        program + QStringLiteral("DAT/alias.pdf")));
    QVERIFY(QFile::link(program + QStringLiteral("DAT/lanzar.desktop"),
                        program + QStringLiteral("DAT/falso.pdf")));
    // The engine only opens files under ProgramFolder; it is cleared before the QCOMPAREs, since a
    // failing compare returns early and would leave it set for later tests.
    ProgramFolder = program;
    m_engine->setXmlSettings(program + QStringLiteral("DAT/SETTINGS.XML"));
    // A refusal is logged once.
    if (shown.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^refused to open")));
    // Any other warning fails, but the offscreen platform's about showing a window.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support)")));
    // Records each PdfViewer shown as "title: pages".
    PdfViewerWatch watch;
    m_engine->RunCommand(QStringLiteral("VERARCHIVO"), name);
    ProgramFolder.clear();
    QCOMPARE(watch.shown, shown.isEmpty() ? QStringList{} : QStringList{shown});
    // Documents are shown inside the program: no outside program opens.
    QCOMPARE(desktop.recorded(), QStringList{QStringLiteral("<not run>")});
}

void TestFlow::kioskOpensNoOutsideProgram()
{
    TestPdfViewer desktop;
    desktop.install();
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("programa/"));
    writeFile(program + QStringLiteral("DAT/SETTINGS.XML"), "<p/>");
    writeFile(program + QStringLiteral("DAT/ficha.pdf"), makeTestPdf(2));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(program + QStringLiteral("DAT/foto.png")));
    QFile saved(program + QStringLiteral("DAT/foto.png"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    ProgramFolder = program;
    m_engine->setXmlSettings(program + QStringLiteral("DAT/SETTINGS.XML"));

    // Outside the kiosk session a picture opens in the desktop's viewer,
    // which is given what the checked file held.
    m_engine->RunCommand(QStringLiteral("VERARCHIVO"), QStringLiteral("foto.png"));
    // The first argument passed to the outside program is "--visor".
    QCOMPARE(desktop.recorded().value(0), QStringLiteral("--visor"));
    QCOMPARE(desktop.content(), bytes);
    // Clears the record so the kiosk phase starts from "<not run>".
    desktop.reset();

    // Under it, nothing outside the program opens; a PDF still shows.
    m_engine->setKioskSession(true);
    // The refusal must name the kiosk session.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^refused to open.*kiosk")));
    m_engine->RunCommand(QStringLiteral("VERARCHIVO"), QStringLiteral("foto.png"));
    QCOMPARE(desktop.recorded(), QStringList{QStringLiteral("<not run>")});
    PdfViewerWatch watch;
    m_engine->RunCommand(QStringLiteral("VERARCHIVO"), QStringLiteral("ficha.pdf"));
    QCOMPARE(watch.shown, QStringList{QStringLiteral("ficha: 2")});
    // MAILTO opens nothing either, and says so once.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kiosk session")));
    // Any other warning fails, but the offscreen platform's about showing a window.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support)")));
    // Three MAILTO calls with only one ignored warning: because of failOnWarning, a second warning
    // would fail the test.
    for (int i = 0; i < 3; ++i)
        m_engine->RunCommand(QStringLiteral("MAILTO"), QStringLiteral("ana@clinica.es"));
    ProgramFolder.clear();
}

void TestFlow::fire()
{
    // A change must be pending; the slot is then called directly instead of waiting the interval,
    // and the timer must have stopped.
    QVERIFY(m_engine->GoTimer().isActive());
    m_engine->GoTimerFired();
    QVERIFY(!m_engine->GoTimer().isActive());
}

void TestFlow::goToSchedulesAndShowsOnce()
{
    m_engine->GoTo(QStringLiteral("Menu"), 10);
    QCOMPARE(m_engine->GoTimer().interval(), 10);
    // QTRY waits for the real 10 ms timer to fire this time.
    QTRY_COMPARE(m_shown, QStringList{QStringLiteral("Menu")});
    QVERIFY(!m_engine->GoTimer().isActive());
    QCOMPARE(m_engine->CurrentScreen(), QStringLiteral("Menu"));
    // The timer stopped as it fired: whatever is pending runs, and shows nothing more.
    QCoreApplication::processEvents();
    QCOMPARE(m_shown.size(), 1); // the timer fires once per change
}

void TestFlow::backAndForth_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("history");
    // The menu scheduled then taken back at once: the intro comes again.
    QTest::newRow("menu then back before the timer")
        << QStringList{"ENTRADA", "!", "MENU", "_ANTERIOR", "!"}
        << QStringList{"ENTRADA", "ENTRADA"} << QStringList{};
    // A, B and C shown, then two steps back show B and A and leave the history empty.
    QTest::newRow("three screens, back twice")
        << QStringList{"A", "!", "B", "!", "C", "!", "_ANTERIOR", "!", "_ANTERIOR", "!"}
        << QStringList{"A", "B", "C", "B", "A"} << QStringList{};
    // With an empty history, _ANTERIOR is shown as a plain screen name.
    QTest::newRow("back with no history")
        << QStringList{"_ANTERIOR", "!"} << QStringList{"_ANTERIOR"} << QStringList{};
    // B replaces A before the timer fires; A was never shown but still enters the history.
    QTest::newRow("a replaced schedule goes into the history")
        << QStringList{"A", "B", "!"} << QStringList{"B"} << QStringList{"A"};
}

void TestFlow::backAndForth()
{
    QFETCH(QStringList, calls);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, history);
    for (const QString& call : calls) {
        // "!" fires the pending change; any other entry is a GoTo with 10 ms.
        if (call == QLatin1String("!"))
            fire();
        else
            m_engine->GoTo(call, 10);
    }
    QCOMPARE(m_shown, shown);
    QCOMPARE(m_engine->ScreenHistory(), history);
}

void TestFlow::anteriorInSmallLetters()
{
    m_engine->GoTo(QStringLiteral("ENTRADA"), 10);
    m_engine->GoTo(QStringLiteral("MENU"), 10);
    // Matched in any letter case; ENTRADA was never fired, yet going back leads to it.
    m_engine->GoTo(QStringLiteral("_anterior"), 10);
    fire();
    QCOMPARE(m_shown, QStringList{QStringLiteral("ENTRADA")});
}

void TestFlow::historyOfADayStaysBounded()
{
    // A menu and a section back and forth all day: the latest screens are
    // kept, and going back still leads through them.
    for (int change = 0; change < 5000; ++change) {
        m_engine->GoTo(QStringLiteral("MENU%1").arg(change), 10);
        fire();
    }
    // After 5000 changes the history holds exactly kScreenHistoryLimit names.
    QCOMPARE(m_engine->ScreenHistory().size(), TLumoraEngine::kScreenHistoryLimit);
    // MENU4999 is the current screen, so the latest history entry is MENU4998.
    QCOMPARE(m_engine->ScreenHistory().constLast(), QStringLiteral("MENU4998"));
    m_shown.clear();
    m_engine->GoTo(QStringLiteral("_ANTERIOR"), 10);
    fire();
    m_engine->GoTo(QStringLiteral("_ANTERIOR"), 10);
    fire();
    QCOMPARE(m_shown, (QStringList{QStringLiteral("MENU4998"), QStringLiteral("MENU4997")}));
}

void TestFlow::nextScreenName_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");
    // With no current screen, the next one is ENTRADA.
    QTest::newRow("start") << ""
                           << "ENTRADA";
    QTest::newRow("intro") << "ENTRADA"
                           << "MENU";
    QTest::newRow("any case") << "Entrada"
                              << "MENU";
    // Screens without a known successor lead to LOGIN.
    QTest::newRow("no siguiente") << "vademecum"
                                  << "LOGIN";
    QTest::newRow("unknown screen") << "NADA"
                                    << "LOGIN";
}

void TestFlow::nextScreenName()
{
    QFETCH(QString, current);
    QFETCH(QString, next);
    // GoTo is not fired: NextScreenName goes by the scheduled screen.
    if (!current.isEmpty())
        m_engine->GoTo(current, 10);
    QCOMPARE(m_engine->NextScreenName(), next);
}

void TestFlow::runCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("scheduled");
    QTest::addColumn<QString>("screen");
    QTest::newRow("PANTALLA") << "PANTALLA"
                              << "REGISTRO" << true << "REGISTRO";
    // Only the text before the first comma names the screen.
    QTest::newRow("small letters, first word") << "pantalla"
                                               << "MENU,ENVIO" << true << "MENU";
    // The leading space is kept in the screen name.
    QTest::newRow("word not trimmed") << "Pantalla"
                                      << " MENU,x" << true << " MENU";
    // An empty argument is still taken and scheduled.
    QTest::newRow("empty argument") << "PANTALLA"
                                    << "" << true << "";
    // The screen's commands and names no command has are not the engine's.
    QTest::newRow("the menu's command") << "IRA"
                                        << "3" << false << "";
    // Command names must match whole words: PANTALLAS is not PANTALLA.
    QTest::newRow("unknown command") << "PANTALLAS"
                                     << "MENU" << false << "";
}

void TestFlow::runCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, argument);
    QFETCH(bool, scheduled);
    QFETCH(QString, screen);
    // The engine says whether it took the command.
    QCOMPARE(m_engine->RunCommand(command, argument), scheduled);
    QCOMPARE(m_engine->GoTimer().isActive(), scheduled);
    if (scheduled) {
        // Commands schedule their change after 100 ms, unlike the 10 ms used by the tests.
        QCOMPARE(m_engine->GoTimer().interval(), 100);
        QCOMPARE(m_engine->CurrentScreen(), screen);
    }
}

void TestFlow::mailtoOpensTheMailProgram_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("opened"); // empty: refused
    QTest::newRow("address") << "info@laboratorios-aldana.es"
                             << "mailto:info@laboratorios-aldana.es";
    // Any query part is refused, whatever it holds.
    QTest::newRow("a subject, copies, body and attachment: refused")
        << "info@laboratorios-aldana.es?subject=Hola&cc=a@fuera.example&bcc=b@fuera.example&"
           "body=x&attach=DAT/CONF.INI"
        << "";
    QTest::newRow("two addresses") << "info@laboratorios-aldana.es,a@fuera.example"
                                   << "";
    QTest::newRow("not an address") << "file:///etc/passwd"
                                    << "";
    QTest::newRow("undefined") << "undefined"
                               << "";
}

void TestFlow::mailtoOpensTheMailProgram()
{
    QFETCH(QString, argument);
    QFETCH(QString, opened);
    MailCatcher catcher;
    // mailto links go to the catcher instead of the desktop's mail program.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    if (opened.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^refused MAILTO")));
    // Any warning other than the one ignored above fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    m_engine->RunCommand(QStringLiteral("MailTo"), argument);
    // Unset before the compare, so a failure cannot leave the handler installed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QCOMPARE(catcher.urls,
             opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened, QUrl::StrictMode)});
    // MAILTO never schedules a screen change.
    QVERIFY(!m_engine->GoTimer().isActive());
}

void TestFlow::oneShotCallbacks()
{
    int before = 0;
    int after = 0;
    m_engine->OnBeforeTransition = [&] {
        ++before;
    };
    m_engine->OnAfterTransition = [&] {
        ++after;
        // Registered from inside the callback: cleared when it returns.
        m_engine->OnAfterTransition = [&] {
            after += 100;
        };
    };
    m_engine->DoBeforeTransition();
    m_engine->DoAfterTransition();
    m_engine->DoBeforeTransition();
    m_engine->DoAfterTransition();
    QCOMPARE(before, 1);
    QCOMPARE(after, 1);
    QVERIFY(!m_engine->OnBeforeTransition);
    QVERIFY(!m_engine->OnAfterTransition);
}

QTEST_MAIN(TestFlow)
#include "tst_flow.moc"
