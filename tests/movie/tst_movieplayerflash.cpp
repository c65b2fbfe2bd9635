/*
 * Tests MoviePlayer with Flash movies built by SwfWriter at run time in a temporary folder that is
 * also the player's root. write saves a movie under that folder and returns its path for setMovie,
 * and shownPlayer makes a shown player rooted there. Tests check fsCommand texts and order,
 * accents across file versions, clicks on buttons, stage scaling, that Ruffle shows none of its
 * own panels or errors, and that a movie can load nothing from the network or from outside its
 * folder. initTestCase runs before all of them and requires ruffle.js in the folder named by the
 * CORVANA_RUFFLE_DIR environment variable.
 */
#include "movie/MoviePlayer.h"
#include "swfwriter/SwfWriter.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <memory>

using Call = QPair<QString, QString>;

// Flash movies, written by our SWF writer at test time, played by Ruffle.
class TestMoviePlayerFlash final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frameScriptCommandsArriveInOrder();
    void accentsArriveIntact_data();
    void accentsArriveIntact();
    void firstClickOnAButtonActs();
    void showAllCentresTheStage();
    void ruffleShowsNothingOfItsOwn();
    void brokenMovieLeavesTheAreaEmpty_data();
    void brokenMovieLeavesTheAreaEmpty();
    void reachesOnlyItsFolder_data();
    void reachesOnlyItsFolder();
    void clickAnywhereIsReportedAndStopUnloads();

private:
    // Creates any missing parent folders so names like sub/dentro.swf work, and ends the whole run
    // with qFatal if saving fails.
    QString write(const QString& name, const SwfWriter& movie) const;
    // A player of the test folder, shown at a size.
    std::unique_ptr<MoviePlayer> shownPlayer(QSize size) const;
    // The view's focus proxy is the widget that receives the test's mouse clicks and whose pixels
    // are grabbed.
    static QWidget* surface(MoviePlayer& player)
    {
        return player.findChild<QWebEngineView*>()->focusProxy();
    }
    static QList<Call> calls(const QSignalSpy& spy);
    // Each wait allows up to 20 s for one more emission; the result is true once at least count
    // have arrived, so extra calls are not rejected here.
    static bool waitForCalls(QSignalSpy& spy, int count);
    static QImage grab(MoviePlayer& player) { return surface(player)->grab().toImage(); }

    // A single temporary folder serves every test, so files written by earlier tests remain beside
    // later movies until the test object is destroyed.
    QTemporaryDir m_root;
};

void TestMoviePlayerFlash::initTestCase()
{
    // A failure in initTestCase skips every test in the class.
    QVERIFY(m_root.isValid());
    QVERIFY2(QFileInfo::exists(qEnvironmentVariable("CORVANA_RUFFLE_DIR") + "/ruffle.js"),
             "Ruffle is laid out by the build (target corvana_ruffle)");
}

QString TestMoviePlayerFlash::write(const QString& name, const SwfWriter& movie) const
{
    const QString file = m_root.filePath(name);
    QDir().mkpath(QFileInfo(file).path());
    if (!movie.save(file))
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

// The player is not waited for here; tests that click or grab pixels wait for the window to be
// exposed themselves.
std::unique_ptr<MoviePlayer> TestMoviePlayerFlash::shownPlayer(QSize size) const
{
    auto player = std::make_unique<MoviePlayer>(nullptr, m_root.path());
    player->resize(size);
    player->show();
    return player;
}

QList<Call> TestMoviePlayerFlash::calls(const QSignalSpy& spy)
{
    QList<Call> result;
    for (const QList<QVariant>& args : spy)
        result.append({args.at(0).toString(), args.at(1).toString()});
    return result;
}

bool TestMoviePlayerFlash::waitForCalls(QSignalSpy& spy, int count)
{
    while (spy.size() < count)
        if (!spy.wait(20000))
            return false;
    return true;
}

void TestMoviePlayerFlash::frameScriptCommandsArriveInOrder()
{
    SwfWriter swf(8, {400, 300}, Qt::white);
    // ActionScript's fscommand compiles to getURL of "FSCommand:"; a computed
    // one goes through the stack.
    swf.doAction(swf.actions()
                     .getUrl(QStringLiteral("FSCommand:IRA"), QStringLiteral("2"))
                     .getUrl(QStringLiteral("FSCommand:PANTALLA"), QStringLiteral("MENU,más"))
                     .getUrl2(QStringLiteral("FSCommand:ONPEDIRMASINFO"), QStringLiteral("1,2,3")));
    swf.showFrame();
    // The lowercase "fscommand:" prefix still yields ONQUIT, so the prefix is matched in any
    // letter case.
    swf.doAction(swf.actions()
                     .getUrl(QStringLiteral("fscommand:ONQUIT"), QString())
                     .getUrl(QStringLiteral("FSCommand:LAST"), QStringLiteral(" , "))
                     .stop());
    swf.showFrame();

    const auto player = shownPlayer({400, 300});
    QSignalSpy spy(player.get(), &MoviePlayer::fsCommand);
    player->setMovie(write(QStringLiteral("commands.swf"), swf));
    QVERIFY(waitForCalls(spy, 5));
    // The extra 200 ms lets any repeated commands arrive before the exact comparison.
    QTest::qWait(200);
    const QList<Call> expected{
        {QStringLiteral("IRA"), QStringLiteral("2")},
        {QStringLiteral("PANTALLA"), QStringLiteral("MENU,más")},
        {QStringLiteral("ONPEDIRMASINFO"), QStringLiteral("1,2,3")},
        {QStringLiteral("ONQUIT"), QString()},
        {QStringLiteral("LAST"), QStringLiteral(" , ")},
    };
    QCOMPARE(calls(spy), expected);
}

void TestMoviePlayerFlash::accentsArriveIntact_data()
{
    QTest::addColumn<int>("version");
    // Up to version 5 the movie's texts are Windows-1252, from 6 on UTF-8.
    QTest::newRow("SWF 5") << 5;
    QTest::newRow("SWF 8") << 8;
}

// Both the plain and the stack form must carry accents and symbols intact, and the same expected
// texts hold for both file versions.
void TestMoviePlayerFlash::accentsArriveIntact()
{
    QFETCH(int, version);
    const QString command = QStringLiteral("Acentos ÁÉÍÓÚ ñÑ ü");
    const QString args = QStringLiteral("¿Sí? ¡Vale! € «Posología»");
    SwfWriter swf(version, {200, 150}, Qt::white);
    swf.doAction(swf.actions()
                     .getUrl(QStringLiteral("FSCommand:") + command, args)
                     .getUrl2(QStringLiteral("FSCommand:ÚLTIMO"), QStringLiteral("café"))
                     .stop());
    swf.showFrame();

    const auto player = shownPlayer({200, 150});
    QSignalSpy spy(player.get(), &MoviePlayer::fsCommand);
    player->setMovie(write(QStringLiteral("acentos%1.swf").arg(version), swf));
    QVERIFY(waitForCalls(spy, 2));
    const QList<Call> expected{{command, args}, {QStringLiteral("ÚLTIMO"), QStringLiteral("café")}};
    QCOMPARE(calls(spy), expected);
}

void TestMoviePlayerFlash::firstClickOnAButtonActs()
{
    // A menu button is clicked once, on a movie that has just appeared.
    SwfWriter swf(6, {400, 300}, QColor(0xf4, 0xf7, 0xfb));
    const int button = swf.defineButton(
        {200, 100}, QColor(0, 0x33, 0x66), QColor(0, 0x66, 0xcc),
        swf.actions().getUrl(QStringLiteral("FSCommand:IRA"), QStringLiteral("2")));
    // With a 400x300 stage shown at 400x300 the scale is 1, so (50,50) lies outside the button
    // placed at (100,100), while (200,150) and (250,180) fall inside its 200x100 area.
    swf.place(button, 1, {100, 100});
    swf.doAction(swf.actions().stop());
    swf.showFrame();

    const auto player = shownPlayer({400, 300});
    QVERIFY(QTest::qWaitForWindowExposed(player.get()));
    QSignalSpy spy(player.get(), &MoviePlayer::fsCommand);
    QSignalSpy ready(player.get(), &MoviePlayer::ready);
    player->setMovie(write(QStringLiteral("boton.swf"), swf));
    // Waiting for ready means the first click lands on a movie that is already drawn.
    QVERIFY(ready.wait(20000));
    QWidget* surface = TestMoviePlayerFlash::surface(*player);
    QVERIFY(surface);
    // Beside the button nothing is sent; on it, the first click acts.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(200, 150));
    QVERIFY(waitForCalls(spy, 1));
    QCOMPARE(calls(spy), QList<Call>({{QStringLiteral("IRA"), QStringLiteral("2")}}));
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(250, 180));
    QVERIFY(waitForCalls(spy, 2));
}

void TestMoviePlayerFlash::showAllCentresTheStage()
{
    // A 400x300 stage in an 800x450 area: scaled by 1.5 to 600x450 and
    // centred, with bars of the movie's background colour on either side.
    const QColor background(0, 0, 0x80);
    SwfWriter swf(8, {400, 300}, background);
    swf.place(swf.defineRectangle({400, 300}, Qt::red), 1, {0, 0});
    swf.doAction(swf.actions().getUrl(QStringLiteral("FSCommand:SHOWN"), QString()).stop());
    swf.showFrame();

    const auto player = shownPlayer({800, 450});
    QVERIFY(QTest::qWaitForWindowExposed(player.get()));
    QSignalSpy spy(player.get(), &MoviePlayer::fsCommand);
    player->setMovie(write(QStringLiteral("escenario.swf"), swf));
    QVERIFY(waitForCalls(spy, 1));
    const auto colourAt = [&](int x, int y) {
        return grab(*player).pixelColor(x, y);
    };
    // The scaled stage spans x 100 to 700; points 4 to 5 pixels inside that range must be red and
    // those just outside it the background; polling the first point allows painting to lag behind
    // SHOWN.
    QTRY_COMPARE(colourAt(400, 225), QColor(Qt::red));
    QCOMPARE(colourAt(104, 5), QColor(Qt::red));
    QCOMPARE(colourAt(695, 444), QColor(Qt::red));
    QCOMPARE(colourAt(96, 225), background);
    QCOMPARE(colourAt(5, 5), background);
    QCOMPARE(colourAt(704, 225), background);
    QCOMPARE(colourAt(795, 444), background);
}

void TestMoviePlayerFlash::ruffleShowsNothingOfItsOwn()
{
    SwfWriter swf(8, {400, 300}, Qt::white);
    swf.place(swf.defineRectangle({200, 100}, Qt::blue), 1, {100, 100});
    swf.doAction(swf.actions().stop());
    swf.showFrame();
    const auto player = shownPlayer({400, 300});
    QVERIFY(QTest::qWaitForWindowExposed(player.get()));
    QSignalSpy ready(player.get(), &MoviePlayer::ready);
    player->setMovie(write(QStringLiteral("solo.swf"), swf));
    QVERIFY(ready.wait(20000));
    // A right click asks for a menu; none of Ruffle's own layers may show
    // (its text input for on-screen keyboards is always there, invisible).
    QTest::mouseClick(surface(*player), Qt::RightButton, {}, QPoint(200, 150));
    // The script looks inside the ruffle-player's shadow root and lists the ids of elements that
    // have a rendered box and are not hidden; it returns "no player" if there is no element to
    // look in.
    const QString code = QStringLiteral(
        "(function () {"
        "  var p = document.querySelector('ruffle-player');"
        "  if (!p || !p.shadowRoot) return 'no player';"
        "  return ['splash-screen', 'play-button', 'unmute-overlay', 'context-menu-overlay',"
        "          'context-menu', 'hardware-acceleration-modal', 'clipboard-modal',"
        "          'video-modal', 'volume-controls-modal']"
        "    .filter(function (id) {"
        "      var e = p.shadowRoot.getElementById(id);"
        "      return e && e.getClientRects().length > 0 &&"
        "             getComputedStyle(e).visibility !== 'hidden';"
        "    }).join(',');"
        "})()");
    // The sentinel differs from any answer the script can give, so polling ends only once the
    // callback has run.
    QString shown = QStringLiteral("<no answer>");
    player->findChild<QWebEngineView*>()->page()->runJavaScript(
        code, [&shown](const QVariant& value) { shown = value.toString(); });
    QTRY_VERIFY(shown != QLatin1String("<no answer>"));
    QCOMPARE(shown, QString());
}

void TestMoviePlayerFlash::brokenMovieLeavesTheAreaEmpty_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The second row gives its length explicitly because the bytes contain zero bytes, which would
    // otherwise end the literal early.
    QTest::newRow("not a movie") << QByteArray("Esto no es una película Flash.");
    QTest::newRow("cut short") << QByteArray("FWS\x08\xff\x00\x00\x00\x78", 9);
}

void TestMoviePlayerFlash::brokenMovieLeavesTheAreaEmpty()
{
    QFETCH(QByteArray, bytes);
    QFile file(m_root.filePath(QStringLiteral("rota.swf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const auto player = shownPlayer({400, 300});
    QVERIFY(QTest::qWaitForWindowExposed(player.get()));
    QSignalSpy ready(player.get(), &MoviePlayer::ready);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Ruffle could not play")));
    player->setMovie(file.fileName());
    // The screen does not wait for it, and Ruffle's error panel never shows.
    QVERIFY(ready.wait(20000));
    QString players = QStringLiteral("<no answer>");
    player->findChild<QWebEngineView*>()->page()->runJavaScript(
        QStringLiteral("document.querySelectorAll('ruffle-player').length"),
        [&players](const QVariant& value) { players = value.toString(); });
    // No ruffle-player element is left in the page, so no error panel can show.
    QTRY_COMPARE(players, QStringLiteral("0"));
}

// In url, %1 becomes the local server's port, %2 a file URL to a movie outside the folder and %3
// one to a variables file there; variables selects the getUrl2 form that loads variables.
void TestMoviePlayerFlash::reachesOnlyItsFolder_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("variables");
    QTest::newRow("page from the network, new window") << "http://127.0.0.1:%1/"
                                                       << "_blank" << false;
    QTest::newRow("page from the network, same window") << "http://127.0.0.1:%1/"
                                                        << "_self" << false;
    QTest::newRow("movie from the network") << "http://127.0.0.1:%1/m.swf"
                                            << "_level1" << false;
    QTest::newRow("variables from the network") << "http://127.0.0.1:%1/vars.txt"
                                                << "_level0" << true;
    QTest::newRow("movie outside the folder") << "%2"
                                              << "_level1" << false;
    QTest::newRow("variables outside the folder") << "%3"
                                                  << "_level0" << true;
}

void TestMoviePlayerFlash::reachesOnlyItsFolder()
{
    QFETCH(QString, url);
    QFETCH(QString, target);
    QFETCH(bool, variables);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    // Every connection is counted and closed, so any request that reached the server raises the
    // count above zero.
    connect(&server, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++connections;
            socket->close();
        }
    });

    // Beside the folder: a movie that would report itself, and variables.
    QTemporaryDir outside;
    SwfWriter escaped(8, {100, 100}, Qt::white);
    escaped.doAction(escaped.actions().getUrl(QStringLiteral("FSCommand:ESCAPED"), QString()));
    escaped.showFrame();
    QVERIFY(escaped.save(outside.filePath(QStringLiteral("fuera.swf"))));
    QFile vars(outside.filePath(QStringLiteral("fuera.txt")));
    QVERIFY(vars.open(QIODevice::WriteOnly));
    vars.write("secreto=1");
    vars.close();
    // Each row holds a single placeholder, so only one of the three replacements takes effect.
    url.replace(QStringLiteral("%1"), QString::number(server.serverPort()))
        .replace(QStringLiteral("%2"),
                 QUrl::fromLocalFile(outside.filePath(QStringLiteral("fuera.swf"))).toString())
        .replace(QStringLiteral("%3"), QUrl::fromLocalFile(vars.fileName()).toString());

    // The same movie loads one inside its folder, named the Windows way: the
    // way is open where it may go.
    SwfWriter inside(8, {100, 100}, Qt::white);
    inside.doAction(inside.actions().getUrl(QStringLiteral("FSCommand:INSIDE"), QString()));
    inside.showFrame();
    write(QStringLiteral("sub/dentro.swf"), inside);

    // The movie first makes the row's forbidden request, then loads Sub\DENTRO.swf into _level2,
    // which must resolve to sub/dentro.swf despite the backslash and letter case.
    SwfWriter swf(8, {200, 150}, Qt::white);
    swf.doAction(swf.actions()
                     .getUrl2(url, target, variables)
                     .getUrl(QStringLiteral("Sub\\DENTRO.swf"), QStringLiteral("_level2"))
                     .stop());
    swf.showFrame();

    const auto player = shownPlayer({200, 150});
    QSignalSpy spy(player.get(), &MoviePlayer::fsCommand);
    QSignalSpy blocked(player.get(), &MoviePlayer::blocked);
    player->setMovie(write(QStringLiteral("red.swf"), swf));
    QVERIFY(waitForCalls(spy, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!blocked.isEmpty(), 10000);
    // INSIDE must be the only command received: ESCAPED from the outside movie must never arrive.
    QCOMPARE(calls(spy), QList<Call>({{QStringLiteral("INSIDE"), QString()}}));
    QCOMPARE(connections, 0);
    QVERIFY(player->isPlaying());
}

void TestMoviePlayerFlash::clickAnywhereIsReportedAndStopUnloads()
{
    SwfWriter swf(8, {400, 300}, Qt::white);
    swf.doAction(swf.actions().getUrl(QStringLiteral("FSCommand:SHOWN"), QString()).stop());
    swf.showFrame();

    const auto player = shownPlayer({300, 200});
    QVERIFY(QTest::qWaitForWindowExposed(player.get()));
    QSignalSpy spy(player.get(), &MoviePlayer::fsCommand);
    QSignalSpy clicked(player.get(), &MoviePlayer::clicked);
    // The suffix may be written in any letter case.
    player->setMovie(write(QStringLiteral("Intro.SWF"), swf));
    QVERIFY(waitForCalls(spy, 1));
    QWidget* surface = TestMoviePlayerFlash::surface(*player);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(150, 100));
    QVERIFY(clicked.wait(5000));

    player->stop();
    QVERIFY(!player->isPlaying());
    auto* page = player->findChild<QWebEngineView*>()->page();
    QTRY_COMPARE(page->url(), QUrl(QStringLiteral("about:blank")));
    spy.clear();
    // The spy was cleared after the stop, so a new SHOWN proves play loaded the movie again.
    player->play();
    QVERIFY(waitForCalls(spy, 1));
}

// QTEST_MAIN supplies a standard main; unlike the HTML tests, this suite installs no census and
// does no warm-up.
QTEST_MAIN(TestMoviePlayerFlash)
#include "tst_movieplayerflash.moc"
