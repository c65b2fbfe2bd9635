/*
 * Qt Test cases that drive MoviePlayer through HTML pages kept in a test data folder that serves
 * as each player's root. Most tests build a player rooted at root(), attach a QSignalSpy to
 * fsCommand, load a page and block in waitFor until a marker command such as LOADED or ARRIVED
 * shows the page has run. The calls helper turns the spy's records into (command, argument) pairs
 * so whole sequences can be compared at once. Other tests read the player's inner QWebEngineView
 * and its focus proxy to run scripts in the page, inspect its URL, grab pixels and send mouse
 * clicks. A custom main sets up the object census and the web engine around the construction of
 * QApplication.
 */
#include "movie/MoviePlayer.h"
#include "movie/WebEngine.h"
#include "movie/WebEngineSchemeHandler.h"
#include "support/ObjectCensus.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

using Call = QPair<QString, QString>;

// QTest runs these private slots in declaration order, and it runs each slot that has a _data
// partner once per row of that partner.
class TestMoviePlayer final : public QObject
{
    Q_OBJECT

private slots:
    void fscommandTextsArriveExactlyAndInOrder();
    void commandsWaitForAModalHandler();
    void commandsAreBounded_data();
    void commandsAreBounded();
    void handlerMayFreeThePlayer();
    void windowsStyleNameLoads();
    void stopUnloadsAndPlayReloads();
    void missingFileShowsNothing();
    void readyOnceTheFirstFrameIsDrawn();
    void stageScale_data();
    void stageScale();
    void blocksLeavingTheFolder_data();
    void blocksLeavingTheFolder();
    void navigationInsideTheFolderIsAllowed();
    void framesCannotCommand();
    void clickAnywhereIsReported();
    void contextMenuSwitch();
    void runtimeVersion();
    // Declared last, so QTest runs it after every other test, once all players and their pages are
    // gone.
    void warmUpPageGoesOnceLoaded();

private:
    // The folder every player here is confined to; page() joins a file name onto it with a forward
    // slash.
    static QString root() { return (testpaths::testDataDir() + QStringLiteral("/movie/root")); }
    static QString page(const QString& name) { return root() + QLatin1Char('/') + name; }
    // Reads only the first two arguments of each emission and keeps the spy's order, so a list
    // compare checks both the texts and their order.
    static QList<Call> calls(const QSignalSpy& spy);
    // Waits for the movie's command named command and returns its argument.
    static QString waitFor(QSignalSpy& spy, const QString& command);
    // The view is reached as the first QWebEngineView child of the player, so every test that uses
    // this relies on the player having created one.
    static QWebEnginePage* webPage(MoviePlayer& player)
    {
        return player.findChild<QWebEngineView*>()->page();
    }
};

QList<Call> TestMoviePlayer::calls(const QSignalSpy& spy)
{
    QList<Call> result;
    for (const QList<QVariant>& args : spy)
        result.append({args.at(0).toString(), args.at(1).toString()});
    return result;
}

// The scan always starts at the first record, so a command recorded before the call still matches;
// callers clear the spy when they need a fresh occurrence.
QString TestMoviePlayer::waitFor(QSignalSpy& spy, const QString& command)
{
    // It waits only once every record so far has been examined, and each new emission restarts the
    // 10-second wait; the "<timeout>" result never equals the empty argument that callers expect,
    // so their QCOMPARE fails.
    for (int seen = 0;; ++seen) {
        if (seen == spy.size() && !spy.wait(10000))
            return QStringLiteral("<timeout>");
        if (spy.at(seen).at(0).toString() == command)
            return spy.at(seen).at(1).toString();
    }
}

// The page's commands must arrive with their text untouched, including accents, commas,
// surrounding spaces and an empty command, and in the order the page sent them.
void TestMoviePlayer::fscommandTextsArriveExactlyAndInOrder()
{
    MoviePlayer player(nullptr, root());
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    player.setMovie(page(QStringLiteral("commands.html")));
    // isPlaying is already true straight after setMovie, before the page has loaded.
    QVERIFY(player.isPlaying());
    QCOMPARE(waitFor(spy, QStringLiteral("LOADED")), QString());

    QList<Call> expected{
        {QStringLiteral("FIRST"), QString()},
        {QStringLiteral("PANTALLA"), QStringLiteral("MENU,más texto")},
        {QStringLiteral("ONPEDIRMASINFO"), QStringLiteral("1,2,3")},
        {QStringLiteral("Acentos ÁÉÍÓÚ ñÑ ü"), QStringLiteral("¿Sí? ¡Vale! € “comillas”")},
        {QStringLiteral("ONPEDIRMASINFO"), QStringLiteral("undefined")},
        {QStringLiteral("ONQUIT"), QString()},
        {QString(), QString()},
        {QStringLiteral("  espacios  "), QStringLiteral(" , ")},
    };
    // Forty numbered commands, "0" to "39", follow the eight fixed ones, then LOADED, for 49 in
    // all, the count the next test relies on.
    for (int i = 0; i < 40; ++i)
        expected.append({QStringLiteral("N"), QString::number(i)});
    expected.append({QStringLiteral("LOADED"), QString()});
    QCOMPARE(calls(spy), expected);
}

void TestMoviePlayer::commandsWaitForAModalHandler()
{
    // A handler that shows a modal dialog runs an event loop; the calls the
    // movie makes meanwhile are handled after it, still in order.
    MoviePlayer player(nullptr, root());
    QStringList handled;
    // depth counts handlers that are active now and deepest keeps its peak; a peak of 1 proves no
    // command was delivered while the FIRST handler was still inside its nested loop.
    int depth = 0;
    int deepest = 0;
    connect(&player, &MoviePlayer::fsCommand, this, [&](const QString& command) {
        deepest = std::max(deepest, ++depth);
        handled.append(command);
        if (command == QLatin1String("FIRST")) {
            // A dialog open for a moment; the engine may hold the movie's
            // calls until it closes.
            QEventLoop modal;
            QTimer::singleShot(100, &modal, &QEventLoop::quit);
            // The nested loop processes events for 100 ms, the window in which later commands
            // could have re-entered the handler.
            modal.exec();
        }
        --depth;
    });
    // The spy is connected after the handler, so it records each command only after the handler
    // has returned.
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    player.setMovie(page(QStringLiteral("commands.html")));
    QCOMPARE(waitFor(spy, QStringLiteral("LOADED")), QString());
    QCOMPARE(deepest, 1);
    // 49 is the same 8 + 40 + LOADED total as in the test above, so nothing was lost while the
    // dialog was open.
    QCOMPARE(handled.size(), 49);
    QCOMPARE(handled.first(), QStringLiteral("FIRST"));
    // Index 8 is the first of the numbered commands, right after the eight fixed ones.
    QCOMPARE(handled.at(8), QStringLiteral("N"));
}

// Each row sends count commands whose argument has length characters, then expects handled
// commands to pass and at most the one warning in logged.
void TestMoviePlayer::commandsAreBounded_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("length"); // of each argument
    QTest::addColumn<int>("handled");
    QTest::addColumn<QString>("logged"); // the one warning, empty: none
    const QString rate = QStringLiteral("dropped movie commands past 50 a second");
    const QString size = QStringLiteral("dropped a movie command longer than 4096");
    // With the clock frozen, all 20000 fall in one second: the first 50 pass and the rest are
    // dropped with the rate warning.
    QTest::newRow("a flood of ONPEDIRMASINFO") << 20000 << 3 << 50 << rate;
    // Exactly 50 is still within the limit, so no warning is logged.
    QTest::newRow("fifty") << 50 << 3 << 50 << QString();
    // 4096 characters is the largest argument that passes and 4097 the smallest one that is
    // dropped.
    QTest::newRow("argument of 4096 characters") << 1 << 4096 << 1 << QString();
    QTest::newRow("argument of 4097 characters") << 1 << 4097 << 0 << size;
    // Each of the three 50 MB arguments is dropped for its size.
    QTest::newRow("argument of 50 MB") << 3 << 50'000'000 << 0 << size;
}

void TestMoviePlayer::commandsAreBounded()
{
    QFETCH(int, count);
    QFETCH(int, length);
    QFETCH(int, handled);
    QFETCH(QString, logged);
    QTemporaryDir root;
    QFile flood(root.filePath(QStringLiteral("flood.html")));
    QVERIFY(flood.open(QIODevice::WriteOnly));
    // QString::arg fills the lowest-numbered marker first, so count goes into %1 (the loop bound)
    // and length into %2 (the repeat count); flood() runs only when the test calls it, and on load
    // the page sends just READY.
    flood.write(QStringLiteral("<html><body><script>"
                               "function flood() {"
                               "  var text = '1'.repeat(%2);"
                               "  for (var i = 0; i < %1; ++i) fscommand('ONPEDIRMASINFO', text);"
                               "}"
                               "fscommand('READY', '');"
                               "</script></body></html>")
                    .arg(count)
                    .arg(length)
                    .toUtf8());
    flood.close();

    MoviePlayer player(nullptr, root.path());
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    player.setMovie(root.filePath(QStringLiteral("flood.html")));
    // The movie's calls reach the player from now on.
    QCOMPARE(waitFor(spy, QStringLiteral("READY")), QString());
    // Clearing the spy drops READY, so from here it counts only flood commands.
    spy.clear();
    // The whole flood falls within one second.
    player.commandGate().setClock([] { return qint64(0); });
    if (!logged.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(logged)));
    webPage(player)->runJavaScript(QStringLiteral("flood();"));
    const MovieCommandGate& gate = player.commandGate();
    // Waits up to 60 s until the gate has decided on every command, admitting or dropping it,
    // which can take long for the 50 MB rows.
    QTRY_COMPARE_WITH_TIMEOUT(gate.admitted() + gate.dropped(), count, 60000);
    QTRY_COMPARE(spy.size(), handled);
    QCOMPARE(gate.admitted(), handled);
    // Every command that got through carries its argument at full length, never cut short.
    for (const QList<QVariant>& call : std::as_const(spy))
        QCOMPARE(call.at(1).toString().size(), length);
}

void TestMoviePlayer::handlerMayFreeThePlayer()
{
    // The QPointer becomes null when the player is destroyed, which lets the test see the deletion
    // done inside the player's own signal.
    QPointer<MoviePlayer> player = new MoviePlayer(nullptr, root());
    connect(player, &MoviePlayer::fsCommand, this, [&](const QString& command) {
        if (command == QLatin1String("ONPEDIRMASINFO"))
            delete player.data();
    });
    player->setMovie(page(QStringLiteral("commands.html")));
    // The handler deletes the player while it is emitting fsCommand; the player must not crash on
    // its way back out of the emission.
    QTRY_VERIFY(player.isNull());

    // The engine goes on serving other movies.
    MoviePlayer other(nullptr, root());
    QSignalSpy spy(&other, &MoviePlayer::fsCommand);
    other.setMovie(page(QStringLiteral("sub/page.html")));
    QCOMPARE(waitFor(spy, QStringLiteral("ARRIVED")), QString());
}

void TestMoviePlayer::windowsStyleNameLoads()
{
    MoviePlayer player(nullptr, root());
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    // Backslashes and a different letter case must still resolve to sub/page.html under the root,
    // the same page loaded by name in the next test.
    player.setMovie(root() + QStringLiteral("\\SUB\\Page.HTML"));
    QCOMPARE(waitFor(spy, QStringLiteral("ARRIVED")), QString());
}

void TestMoviePlayer::stopUnloadsAndPlayReloads()
{
    MoviePlayer player(nullptr, root());
    player.resize(200, 150);
    player.show();
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    player.setMovie(page(QStringLiteral("sub/page.html")));
    QCOMPARE(waitFor(spy, QStringLiteral("ARRIVED")), QString());

    // stop keeps the movie's path but loads about:blank and hides the view; play later reloads the
    // same path.
    player.stop();
    QVERIFY(!player.isPlaying());
    QCOMPARE(player.movie(), page(QStringLiteral("sub/page.html")));
    // The page switches to about:blank asynchronously, so the URL is polled.
    QTRY_COMPARE(webPage(player)->url(), QUrl(QStringLiteral("about:blank")));
    QVERIFY(!player.findChild<QWebEngineView*>()->isVisible());

    spy.clear();
    player.play();
    QCOMPARE(waitFor(spy, QStringLiteral("ARRIVED")), QString());
    QVERIFY(player.findChild<QWebEngineView*>()->isVisible());
}

// A missing file logs a warning and leaves the player idle, ready and with its view hidden.
void TestMoviePlayer::missingFileShowsNothing()
{
    MoviePlayer player(nullptr, root());
    player.resize(200, 150);
    player.show();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Movie file not found")));
    player.setMovie(page(QStringLiteral("no-such-movie.html")));
    QVERIFY(!player.isPlaying());
    QVERIFY(player.isReady()); // nothing to wait for
    QVERIFY(!player.findChild<QWebEngineView*>()->isVisible());

    // A folder given as movie, as when the settings name no file.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Movie file not found")));
    // A path ending in a slash names the folder itself, not a file, and is treated as missing.
    player.setMovie(root() + QLatin1Char('/'));
    QVERIFY(!player.isPlaying());
}

// A player with nothing loaded counts as ready; setMovie clears readiness and the ready signal
// restores it once, when the first frame is on screen.
void TestMoviePlayer::readyOnceTheFirstFrameIsDrawn()
{
    MoviePlayer player(nullptr, root());
    QVERIFY(player.isReady());
    player.resize(400, 300);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    QSignalSpy ready(&player, &MoviePlayer::ready);
    player.setMovie(page(QStringLiteral("stage.html")));
    QVERIFY(!player.isReady());
    QVERIFY(ready.wait(20000));
    QVERIFY(player.isReady());
    // The page's first frame is on the surface by then.
    QWidget* surface = player.findChild<QWebEngineView*>()->focusProxy();
    // (200,150) is the centre of the 400x300 window and lies inside stage.html's red stage.
    QCOMPARE(surface->grab().toImage().pixelColor(200, 150), QColor(Qt::red));
    QCOMPARE(ready.count(), 1);

    // A stop while loading leaves nothing to wait for.
    player.setMovie(page(QStringLiteral("stage.html")));
    QVERIFY(!player.isReady());
    player.stop();
    QVERIFY(player.isReady());
}

// expected is the "x,y,w,h" box the page reports in STAGE; the rows fit a 4:3 stage: in 600x300
// the height limits it to 400x300, centred at x = (600-400)/2 = 100; in 400x400 the width limits
// it to 400x300, at y = (400-300)/2 = 50.
void TestMoviePlayer::stageScale_data()
{
    QTest::addColumn<QString>("movie");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("expected");
    QTest::newRow("wide window: bars left and right")
        << "stage.html" << QSize(600, 300) << "100,0,400,300";
    QTest::newRow("tall window: bars above and below")
        << "stage.html" << QSize(400, 400) << "0,50,400,300";
    QTest::newRow("larger than the stage") << "stage.html" << QSize(1200, 900) << "0,0,1200,900";
    QTest::newRow("no stage: fills the window")
        << "nostage.html" << QSize(300, 200) << "0,0,300,200";
}

void TestMoviePlayer::stageScale()
{
    QFETCH(QString, movie);
    QFETCH(QSize, size);
    QFETCH(QString, expected);
    MoviePlayer player(nullptr, root());
    player.resize(size);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    player.setMovie(page(movie));
    // The page reports its stage on load and again after each resize; the
    // last report is the one that holds.
    const auto lastStage = [&spy] {
        QString stage;
        for (const Call& call : calls(spy))
            if (call.first == QLatin1String("STAGE"))
                stage = call.second;
        return stage;
    };
    QTRY_COMPARE(lastStage(), expected);

    // What is painted: the stage's colour inside it, the page's around it.
    const QStringList box = expected.split(QLatin1Char(','));
    const QRect stage(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
    // Per the rows, stage.html paints its stage red, while nostage.html paints green across the
    // whole window.
    const QColor stageColour = movie == QLatin1String("stage.html") ? Qt::red : Qt::green;
    QWidget* surface = player.findChild<QWebEngineView*>()->focusProxy();
    QTRY_COMPARE(surface->grab().toImage().pixelColor(stage.center()), stageColour);
    // Only when there are bars does the corner (2,2) fall outside the stage; there it must show
    // the page's dark blue.
    if (stage.left() > 0 || stage.top() > 0)
        QTRY_COMPARE(surface->grab().toImage().pixelColor(2, 2), QColor(0, 0, 0x80));
}

// In target, %1 becomes the port of a local server. A non-empty result is the RESULT the page must
// report; an empty one means no RESULT is awaited, and the player's blocked signal is expected
// instead.
void TestMoviePlayer::blocksLeavingTheFolder_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("result");
    const QString outsideJs =
        QUrl::fromLocalFile((testpaths::testDataDir() + QStringLiteral("/movie/outside.js")))
            .toString();
    const QString outsideHtml =
        QUrl::fromLocalFile((testpaths::testDataDir() + QStringLiteral("/movie/outside.html")))
            .toString();
    const QString insideJs = QStringLiteral("sub/inside.js");
    QTest::newRow("script from the network") << "tryScript"
                                             << "http://127.0.0.1:%1/x.js"
                                             << "failed";
    QTest::newRow("fetch from the network") << "tryFetch"
                                            << "http://127.0.0.1:%1/data"
                                            << "failed";
    QTest::newRow("web socket") << "trySocket"
                                << "ws://127.0.0.1:%1/"
                                << "failed";
    // A file URL outside the root and a relative path climbing out of it must both fail, while a
    // script inside the root loads.
    QTest::newRow("script outside the folder") << "tryScript" << outsideJs << "failed";
    QTest::newRow("script up and out") << "tryScript"
                                       << "../outside.js"
                                       << "failed";
    QTest::newRow("script inside the folder") << "tryScript" << insideJs << "loaded";
    QTest::newRow("new window") << "tryWindow"
                                << "sub/page.html"
                                << "";
    QTest::newRow("page from the network") << "location.assign"
                                           << "http://127.0.0.1:%1/"
                                           << "";
    QTest::newRow("page outside the folder") << "location.assign" << outsideHtml << "";
    QTest::newRow("frame from the network") << "tryFrame"
                                            << "https://127.0.0.1:%1/"
                                            << "";
    QTest::newRow("frame outside the folder") << "tryFrame" << outsideHtml << "";
}

void TestMoviePlayer::blocksLeavingTheFolder()
{
    QFETCH(QString, script);
    QFETCH(QString, target);
    QFETCH(QString, result);
    // A listening local server: any request that reached the network would leave a pending
    // connection on it.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    target.replace(QStringLiteral("%1"), QString::number(server.serverPort()));

    MoviePlayer player(nullptr, root());
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    QSignalSpy blocked(&player, &MoviePlayer::blocked);
    const QString movie = page(QStringLiteral("sandbox.html"));
    player.setMovie(movie);
    QCOMPARE(waitFor(spy, QStringLiteral("LOADED")), QString());

    webPage(player)->runJavaScript(QStringLiteral("%1(\"%2\")").arg(script, target));
    if (!result.isEmpty()) {
        QCOMPARE(waitFor(spy, QStringLiteral("RESULT")), result);
    }
    // Navigations and windows are blocked by the player, which says so;
    // the engine itself refuses some requests before they reach it.
    if (result.isEmpty())
        QTRY_VERIFY(!blocked.isEmpty());
    // The movie is still there and alive, and nothing reached the network.
    const QUrl address = WebEngineSchemeHandler::urlFor(webPage(player)->url().host(), movie);
    QCOMPARE(webPage(player)->url(), address);
    webPage(player)->runJavaScript(QStringLiteral("fscommand('PING', location.href)"));
    // A PING round trip proves the movie page still runs scripts after the attempt.
    QCOMPARE(waitFor(spy, QStringLiteral("PING")), address.toString());
    QVERIFY(!server.hasPendingConnections());
    QVERIFY(!calls(spy).contains(Call(QStringLiteral("ESCAPED"), QString())));
}

// A relative navigation to a page inside the root goes through and arrives.
void TestMoviePlayer::navigationInsideTheFolderIsAllowed()
{
    MoviePlayer player(nullptr, root());
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    player.setMovie(page(QStringLiteral("sandbox.html")));
    QCOMPARE(waitFor(spy, QStringLiteral("LOADED")), QString());
    webPage(player)->runJavaScript(QStringLiteral("location.assign('sub/page.html')"));
    QCOMPARE(waitFor(spy, QStringLiteral("ARRIVED")), QString());
}

void TestMoviePlayer::framesCannotCommand()
{
    MoviePlayer player(nullptr, root());
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    player.setMovie(page(QStringLiteral("frames.html")));
    QCOMPARE(waitFor(spy, QStringLiteral("DONE")), QString());
    // Only DONE arrives, so any command sent from inside a frame was dropped.
    QCOMPARE(calls(spy), QList<Call>{Call(QStringLiteral("DONE"), QString())});
}

void TestMoviePlayer::clickAnywhereIsReported()
{
    MoviePlayer player(nullptr, root());
    player.resize(300, 200);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    QSignalSpy clicked(&player, &MoviePlayer::clicked);
    player.setMovie(page(QStringLiteral("stage.html")));
    // Only the absence of a timeout is checked: STAGE here just marks that the page has loaded,
    // and its argument depends on the window size.
    QVERIFY(waitFor(spy, QStringLiteral("STAGE")) != QLatin1String("<timeout>"));

    QWidget* surface = player.findChild<QWebEngineView*>()->focusProxy();
    QVERIFY(surface);
    // On the stage and on the bar beside it.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(150, 100));
    QVERIFY(clicked.wait(5000));
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(5, 5));
    // The second click lands at (5,5), in the bar beside the stage, and must still be reported.
    QTRY_COMPARE(clicked.size(), 2);
    // Another button is no click.
    QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(150, 100));
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(150, 100));
    // The count goes from 2 to 3 only through the later left click, so the right click added
    // nothing.
    QTRY_COMPARE(clicked.size(), 3);
}

void TestMoviePlayer::contextMenuSwitch()
{
    MoviePlayer player(nullptr, root());
    player.resize(300, 200);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    player.setMovie(page(QStringLiteral("stage.html")));
    QVERIFY(waitFor(spy, QStringLiteral("STAGE")) != QLatin1String("<timeout>"));
    // The listener lets the test see that the right click reached the page even when no menu
    // opens.
    webPage(player)->runJavaScript(QStringLiteral(
        "document.addEventListener('contextmenu', function () { fscommand('MENU', ''); })"));
    QWidget* surface = player.findChild<QWebEngineView*>()->focusProxy();
    auto openMenu = [] {
        return QApplication::activePopupWidget();
    };

    QVERIFY(player.isContextMenuEnabled());
    QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(150, 100));
    QTRY_VERIFY(openMenu());
    // The popup is closed so that it cannot be mistaken for a menu in the second half.
    openMenu()->close();

    player.setContextMenuEnabled(false);
    spy.clear();
    QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(150, 100));
    // MENU proves the right click reached the page with the menu switched off.
    QCOMPARE(waitFor(spy, QStringLiteral("MENU")), QString());
    // A round trip through the page after the click: any menu would be up.
    bool done = false;
    // The callback runs only after the page has handled the script sent after the click.
    webPage(player)->runJavaScript(QStringLiteral("1"), [&done](const QVariant&) { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(!openMenu());
}

void TestMoviePlayer::runtimeVersion()
{
    // Ruffle plays as Flash Player 32.
    const MovieRuntimeVersion v = MoviePlayer::runtimeVersion();
    QCOMPARE(v.major, 32);
    QCOMPARE(v.minor, 0);
    QVERIFY(MoviePlayer::isRuntimeAvailable());
}

// The census, installed in main, counts live objects by class name; the count of plain
// QWebEnginePage objects must fall to zero within 20 s.
void TestMoviePlayer::warmUpPageGoesOnceLoaded()
{
    // The blank page that started the engine (in main) would hold a renderer
    // process of its own for the whole run; players' pages are of another class.
    QTRY_COMPARE_WITH_TIMEOUT(ObjectCensus::byClass().value("QWebEnginePage"), 0, 20000);
}

// QTEST_MAIN would construct the application itself; here the census is installed and the engine
// process prepared before QApplication exists, and the warm-up starts once it does.
int main(int argc, char** argv)
{
    ObjectCensus::install();
    WebEngine::prepareProcess();
    QApplication app(argc, argv);
    WebEngine::warmUp();
    TestMoviePlayer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_movieplayer.moc"
