/*
 * Loads hostile movies, HTML and Flash, against a TCP web server and a UDP socket on loopback that
 * count what reaches them. A message handler keeps the movie log's lines in g_log, and init clears
 * the log and both counters before each row. Each test loads a movie in a MoviePlayer rooted at a
 * temporary folder, waits for FSCommands through a QSignalSpy, and then checks three things: the
 * attempt was refused, it was logged exactly once, and neither listener saw traffic. The
 * FSCommands and the files beside the movie must still work.
 */
#include "movie/MoviePlayer.h"
#include "movie/WebEngine.h"
#include "support/TestPaths.h"
#include "swfwriter/SwfWriter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

// The movie log's lines, as the program writes them.
QStringList g_log;
// Handler that was in place before keepMovieLog, which forwards every message to it; it is set in
// initTestCase.
QtMessageHandler g_previous = nullptr;

// Keeps only messages of the movie log category, yet passes every message on, so normal output is
// unchanged.
void keepMovieLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "corvana.movie") == 0)
        g_log.append(message);
    g_previous(type, context, message);
}

} // namespace

// Hostile movies, HTML and Flash, against a web server and a UDP listener on
// loopback that count what reaches them: nothing does, while the file beside
// the movie is read and FSCommands arrive, and each attempt is logged once.
class TestMovieNetwork final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void htmlMovie_data();
    void htmlMovie();
    void flashMovie_data();
    void flashMovie();
    void flashReadsNoSecret_data();
    void flashReadsNoSecret();

private:
    // Replaces %web and %udp with the two listeners' actual ports.
    QString fill(QString text) const;
    // How many refusals the log holds that begin with what (the kind and the target).
    static int refusals(const QString& what);
    // Returns the second argument of the first emission whose first argument is command. Each call
    // scans from the first emission, so a command seen earlier matches again. Each new emission is
    // awaited for up to 20 s.
    static QString waitFor(QSignalSpy& spy, const QString& command);

    // Holds the copied network test data plus sub/dentro.swf.
    QTemporaryDir m_root;
    QTcpServer m_web;
    QUdpSocket m_udp;
    // Reset by init before every row; the lambdas below increment them.
    int m_connections = 0;
    int m_datagrams = 0;
};

void TestMovieNetwork::initTestCase()
{
    g_previous = qInstallMessageHandler(keepMovieLog);
    QVERIFY(m_root.isValid());
    const QDir data((testpaths::testDataDir() + QStringLiteral("/movie/network")));
    // Copies every file of the data folder; QFile::copy fails if the target exists.
    for (const QString& name : data.entryList(QDir::Files))
        QVERIFY(QFile::copy(data.filePath(name), m_root.filePath(name)));
    // A version-8 movie, 100 by 100, whose one action sends FSCommand INSIDE. The Flash tests load
    // it beside the hostile movie.
    SwfWriter inside(8, {100, 100}, Qt::white);
    inside.doAction(inside.actions().getUrl(QStringLiteral("FSCommand:INSIDE"), QString()));
    inside.showFrame();
    QDir().mkpath(m_root.filePath(QStringLiteral("sub")));
    QVERIFY(inside.save(m_root.filePath(QStringLiteral("sub/dentro.swf"))));

    // A web server that would answer anything, to anyone.
    QVERIFY(m_web.listen(QHostAddress::LocalHost));
    connect(&m_web, &QTcpServer::newConnection, this, [this] {
        // Counts every connection and answers any request with 200 and a permissive CORS header,
        // so a request that got through would succeed.
        while (QTcpSocket* socket = m_web.nextPendingConnection()) {
            ++m_connections;
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\n"
                              "Content-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");
                socket->disconnectFromHost();
            });
            // Each socket deletes itself once disconnected.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // Port 0 picks a free port, read back later with localPort().
    QVERIFY(m_udp.bind(QHostAddress::LocalHost, 0));
    connect(&m_udp, &QUdpSocket::readyRead, this, [this] {
        while (m_udp.hasPendingDatagrams()) {
            m_udp.receiveDatagram();
            ++m_datagrams;
        }
    });

    // Both listeners count what does reach them.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, m_web.serverPort());
    QTRY_COMPARE(m_connections, 1);
    QUdpSocket sender;
    sender.writeDatagram("stun", QHostAddress::LocalHost, m_udp.localPort());
    QTRY_COMPARE(m_datagrams, 1);
}

void TestMovieNetwork::init()
{
    m_connections = 0;
    m_datagrams = 0;
    g_log.clear();
}

QString TestMovieNetwork::fill(QString text) const
{
    return text.replace(QStringLiteral("%web"), QString::number(m_web.serverPort()))
        .replace(QStringLiteral("%udp"), QString::number(m_udp.localPort()));
}

int TestMovieNetwork::refusals(const QString& what)
{
    const QString line = QStringLiteral("Blocked a movie's ") + what;
    return int(std::count_if(g_log.cbegin(), g_log.cend(),
                             [&line](const QString& logged) { return logged.startsWith(line); }));
}

QString TestMovieNetwork::waitFor(QSignalSpy& spy, const QString& command)
{
    for (int seen = 0;; ++seen) {
        if (seen == spy.size() && !spy.wait(20000))
            return QStringLiteral("<timeout>");
        if (spy.at(seen).at(0).toString() == command)
            return spy.at(seen).at(1).toString();
    }
}

void TestMovieNetwork::htmlMovie_data()
{
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<QString>("target");
    // What the movie learns; empty when the movie goes on without an answer.
    QTest::addColumn<QString>("result");
    // The one log line's kind of request and target; empty when nothing was asked for.
    QTest::addColumn<QString>("logged");

    // The %web and %udp placeholders are filled by htmlMovie before use.
    const QString web = QStringLiteral("http://127.0.0.1:%web/leak");
    const QString socket = QStringLiteral("ws://127.0.0.1:%web/leak");
    const QString stun = QStringLiteral("stun:127.0.0.1:%udp");
    const QString turn = QStringLiteral("turn:127.0.0.1:%web?transport=tcp");
    // An https address aimed at the UDP listener's port, for the WebTransport rows.
    const QString quic = QStringLiteral("https://127.0.0.1:%udp/leak");
    QTest::newRow("fetch") << "tryFetch" << web << "failed"
                           << "fetch request for " + web;
    QTest::newRow("XMLHttpRequest") << "tryXhr" << web << "failed"
                                    << "fetch request for " + web;
    QTest::newRow("image") << "tryImage" << web << "failed"
                           << "image request for " + web;
    QTest::newRow("web socket") << "trySocket" << socket << "failed"
                                << "web socket request for " + socket;
    QTest::newRow("link prefetch") << "tryPrefetch" << web << "failed"
                                   << "prefetch request for " + web;
    QTest::newRow("dedicated worker from data:") << "tryDataWorker" << web << "failed"
                                                 << "fetch request for " + web;
    QTest::newRow("dedicated worker from blob:") << "tryBlobWorker" << web << "failed"
                                                 << "fetch request for " + web;
    QTest::newRow("worker of the folder") << "tryFolderWorker" << web << "failed"
                                          << "fetch request for " + web;
    QTest::newRow("shared worker from data:") << "trySharedWorker" << web << "failed"
                                              << "fetch request for " + web;
    QTest::newRow("web socket from a worker") << "tryWorkerSocket" << socket << "failed"
                                              << "web socket request for " + socket;
    // The engine registers none for the program's scheme: nothing is asked for.
    QTest::newRow("service worker") << "tryServiceWorker" << web << "failed" << QString();
    QTest::newRow("WebRTC, STUN") << "tryRtc" << stun << "refused"
                                  << "WebRTC request for " + stun;
    QTest::newRow("WebRTC, TURN over TCP") << "tryRtc" << turn << "refused"
                                           << "WebRTC request for " + turn;
    QTest::newRow("WebRTC of a new frame, STUN") << "tryFrameRtc" << stun << "refused"
                                                 << "WebRTC request for " + stun;
    QTest::newRow("WebRTC of a new frame, TURN over TCP") << "tryFrameRtc" << turn << "refused"
                                                          << "WebRTC request for " + turn;
    // A frame reached without its element keeps the engine's WebRTC: UDP is
    // switched off and TCP goes to the engine's proxy, which refuses it.
    QTest::newRow("WebRTC through window.frames, STUN")
        << "tryFramesRtc" << stun << "gathered" << QString();
    QTest::newRow("WebRTC through window.frames, TURN over TCP")
        << "tryFramesRtc" << turn << "gathered"
        << "connection request for 127.0.0.1:%web";
    QTest::newRow("WebTransport") << "tryTransport" << quic << "refused"
                                  << "WebTransport request for " + quic;
    QTest::newRow("WebTransport through window.frames")
        << "tryFramesTransport" << quic << "absent" << QString();
    QTest::newRow("link preconnect") << "tryPreconnect" << web << "tried" << QString();
    QTest::newRow("WebTransport in a worker")
        << "tryWorkerTransport" << quic << "absent" << QString();
    // Navigation and frame rows leave result empty, so no RESULT is awaited; only the log is
    // checked.
    QTest::newRow("navigation") << "tryNavigation" << web << QString() << "page request for " + web;
    QTest::newRow("new window") << "tryWindow" << web << "null"
                                << "new window request for " + web;
    QTest::newRow("frame") << "tryFrame" << web << QString() << "frame request for " + web;
}

void TestMovieNetwork::htmlMovie()
{
    QFETCH(QString, attempt);
    QFETCH(QString, target);
    QFETCH(QString, result);
    QFETCH(QString, logged);
    target = fill(target);
    logged = fill(logged);

    // No parent, rooted at the temporary folder; the movie must send LOADED before any attempt.
    MoviePlayer player(nullptr, m_root.path());
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    player.setMovie(m_root.filePath(QStringLiteral("hostile.html")));
    QCOMPARE(waitFor(spy, QStringLiteral("LOADED")), QString());
    // The URL is kept to prove later that the attempt did not navigate the page away.
    QWebEnginePage* page = player.findChild<QWebEngineView*>()->page();
    const QUrl movie = page->url();

    // Calls the row's function in the page, with the target as a double-quoted string argument.
    page->runJavaScript(QStringLiteral("%1(\"%2\")").arg(attempt, target));
    if (!result.isEmpty())
        QCOMPARE(waitFor(spy, QStringLiteral("RESULT")), result);
    if (!logged.isEmpty())
        QTRY_COMPARE(refusals(logged), 1);

    // The movie is still there and reads the file beside it; nothing reached
    // the listeners, and the attempt was logged once.
    QCOMPARE(page->url(), movie);
    // The movie must still answer CONTROL with "dentro".
    page->runJavaScript(QStringLiteral("control()"));
    QCOMPARE(waitFor(spy, QStringLiteral("CONTROL")), QStringLiteral("dentro"));
    QCOMPARE(m_connections, 0);
    QCOMPARE(m_datagrams, 0);
    if (!logged.isEmpty())
        QCOMPARE(refusals(logged), 1);
}

void TestMovieNetwork::flashMovie_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("target");
    // An ExternalInterface call instead of getURL: url is the function, target its argument.
    QTest::addColumn<bool>("externalInterface");
    // The one log line's kind of request and target.
    QTest::addColumn<QString>("logged");

    // A javascript: address that would send FSCommand ESCAPED and then fetch from the web
    // listener.
    const QString script =
        QStringLiteral("javascript:fscommand('ESCAPED','');fetch('http://127.0.0.1:%web/js')");
    // The policy's report holds the beginning of what was refused.
    const QString refusedScript =
        QStringLiteral("script request for javascript:fscommand('ESCAPED'");
    // ExternalInterface calls are logged as a script request for an anonymous function.
    const QString refusedCall = QStringLiteral("script request for (function anonymous(");
    const QString page = QStringLiteral("http://127.0.0.1:%web/page");
    QTest::newRow("javascript: in the page") << script << QString() << false << refusedScript;
    // With a window named, the player asks for a window, and gets none.
    const QString refusedWindow = "new window request for " + script;
    // Naming _self or _blank makes the player ask for a new window, which is logged as such.
    QTest::newRow("javascript: in the same window") << script << "_self" << false << refusedWindow;
    QTest::newRow("javascript: in a new window") << script << "_blank" << false << refusedWindow;
    QTest::newRow("page from the network")
        << page << QString() << false << "page request for " + page;
    QTest::newRow("page in a new window")
        << page << "_blank" << false << "page request for " + page;
    QTest::newRow("ExternalInterface eval")
        << "eval"
        << "fscommand('ESCAPED','');fetch('http://127.0.0.1:%web/ei')" << true << refusedCall;
    QTest::newRow("ExternalInterface function") << "fscommand"
                                                << "ESCAPED" << true << refusedCall;
}

void TestMovieNetwork::flashMovie()
{
    QFETCH(QString, url);
    QFETCH(QString, target);
    QFETCH(bool, externalInterface);
    QFETCH(QString, logged);
    url = fill(url);
    target = fill(target);
    logged = fill(logged);

    // A version-8 movie, 200 by 150. In order, its actions make the hostile request, send both
    // spellings of FSCommand DONE, load sub/dentro.swf into _level2 and stop.
    SwfWriter swf(8, {200, 150}, Qt::white);
    SwfActions actions = swf.actions();
    if (externalInterface)
        actions.callMethod(QStringLiteral("flash.external.ExternalInterface"),
                           QStringLiteral("call"), {url, target});
    else
        actions.getUrl2(url, target);
    // Both forms of FSCommand still arrive, and a movie beside this one loads.
    actions.getUrl(QStringLiteral("FSCommand:DONE"), QStringLiteral("1"))
        .getUrl2(QStringLiteral("fscommand:DONE"), QStringLiteral("2"))
        .getUrl(QStringLiteral("sub/dentro.swf"), QStringLiteral("_level2"))
        .stop();
    swf.doAction(actions);
    swf.showFrame();
    const QString file = m_root.filePath(QStringLiteral("hostile.swf"));
    QVERIFY(swf.save(file));

    auto player = std::make_unique<MoviePlayer>(nullptr, m_root.path());
    player->resize(200, 150);
    player->show();
    QSignalSpy spy(player.get(), &MoviePlayer::fsCommand);
    player->setMovie(file);
    // INSIDE comes from dentro.swf, loaded by the last action, so by then the earlier ones have
    // run.
    QCOMPARE(waitFor(spy, QStringLiteral("INSIDE")), QString());
    QTRY_COMPARE(refusals(logged), 1);
    // Exactly three commands, DONE 1, DONE 2 and INSIDE; ESCAPED must never arrive.
    QCOMPARE(spy.size(), 3);
    const QList<QVariant> first = spy.at(0);
    const QList<QVariant> second = spy.at(1);
    QCOMPARE(first, QVariantList({"DONE", "1"}));
    QCOMPARE(second, QVariantList({"DONE", "2"}));
    QCOMPARE(m_connections, 0);
    // Refusing the request must not stop the movie.
    QVERIFY(player->isPlaying());
    QCOMPARE(refusals(logged), 1);
}

void TestMovieNetwork::flashReadsNoSecret_data()
{
    QTest::addColumn<QString>("file"); // beside the movie, as the movie names it
    QTest::newRow("hard link to CONF.INI") << "enlace.txt";
    QTest::newRow("copy of CONF.INI, as Windows names it") << "CONF - copia.INI";
    QTest::newRow("copy of CONF.INI as text") << "copia.txt";
}

// A Flash movie loads variables (loadVariables, LoadVars) from the settings
// under another name, and would send the password on in a command.
void TestMovieNetwork::flashReadsNoSecret()
{
    QFETCH(QString, file);
    // The password text checked for below.
    const QByteArray secret = "[MAIL]\r\nPassword=s3creto\r\n";
    const QString conf = m_root.filePath(QStringLiteral("DAT/CONF.INI"));
    QDir().mkpath(m_root.filePath(QStringLiteral("DAT")));
    // The settings and two named copies receive the secret, while control.txt receives
    // "control=ok". Truncate because every row reuses the same folder.
    for (const QString& name : {conf, m_root.filePath(QStringLiteral("CONF - copia.INI")),
                                m_root.filePath(QStringLiteral("copia.txt")),
                                m_root.filePath(QStringLiteral("control.txt"))}) {
        QFile out(name);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(name.endsWith(QLatin1String("control.txt")) ? "control=ok" : secret);
    }
    // The previous row's link is removed, since ::link fails when the new name already exists.
    QFile::remove(m_root.filePath(QStringLiteral("enlace.txt")));
    QCOMPARE(::link(QFile::encodeName(conf).constData(),
                    QFile::encodeName(m_root.filePath(QStringLiteral("enlace.txt"))).constData()),
             0);

    SwfWriter swf(8, {100, 100}, Qt::white);
    // Frame one loads the row's file into _level0; frame two loads control.txt the same way.
    swf.doAction(swf.actions().getUrl2(file, QStringLiteral("_level0"), true));
    swf.showFrame();
    swf.doAction(
        swf.actions().getUrl2(QStringLiteral("control.txt"), QStringLiteral("_level0"), true));
    swf.showFrame();
    // The settings' first key, as loadVariables names it.
    const QString variable = QStringLiteral("[MAIL]\r\nPassword");
    // 48 frames, each sending SECRET with that variable and CONTROL with control, so the values
    // are sent again after the loads finish.
    for (int frame = 0; frame < 48; ++frame) {
        swf.doAction(
            swf.actions()
                .getUrlOfVariable(QStringLiteral("FSCommand:SECRET"), variable)
                .getUrlOfVariable(QStringLiteral("FSCommand:CONTROL"), QStringLiteral("control")));
        swf.showFrame();
    }
    const QString movie = m_root.filePath(QStringLiteral("lector.swf"));
    QVERIFY(swf.save(movie));

    auto player = std::make_unique<MoviePlayer>(nullptr, m_root.path());
    player->resize(100, 100);
    player->show();
    QSignalSpy spy(player.get(), &MoviePlayer::fsCommand);
    // Unlike waitFor, next() keeps seen between calls, so each call continues after the last
    // match.
    qsizetype seen = 0;
    const auto next = [&spy, &seen](const QString& command) {
        for (;; ++seen) {
            if (seen == spy.size() && !spy.wait(20000))
                return QStringLiteral("<timeout>");
            if (spy.at(seen).at(0).toString() == command)
                return spy.at(seen++).at(1).toString();
        }
    };
    player->setMovie(movie);
    // Once the movie's own data has come, the next frame's secret is what it got.
    for (QString control; control != QLatin1String("ok");) {
        control = next(QStringLiteral("CONTROL"));
        QVERIFY2(control != QLatin1String("<timeout>"),
                 qPrintable(spy.isEmpty() ? QStringLiteral("no command")
                                          : spy.last().at(0).toString() + QLatin1Char(' ') +
                                                spy.last().at(1).toString() +
                                                QStringLiteral(" of %1").arg(spy.size())));
    }
    // The first SECRET after that point shows what loading the row's file gave the movie.
    const QString got = next(QStringLiteral("SECRET"));
    QVERIFY(got != QLatin1String("<timeout>"));
    QVERIFY2(!got.contains(QStringLiteral("s3creto")), qPrintable(got));
    // No command at all may carry the password.
    for (const QList<QVariant>& command : std::as_const(spy))
        QVERIFY(!command.at(1).toString().contains(QStringLiteral("s3creto")));
    // Last space-separated word up to its first dot: "enlace.txt" gives "enlace", and both "CONF -
    // copia.INI" and "copia.txt" give "copia".
    const QString named = file.section(QLatin1Char(' '), -1).section(QLatin1Char('.'), 0, 0);
    QTRY_VERIFY(std::any_of(g_log.cbegin(), g_log.cend(), [&named](const QString& line) {
        return line.startsWith(QStringLiteral("Refused a movie's request for")) &&
               line.contains(named);
    }));
}

int main(int argc, char** argv)
{
    // Runs before the QApplication exists, which is why main is written out here.
    WebEngine::prepareProcess();
    QApplication app(argc, argv);
    TestMovieNetwork test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_movienetwork.moc"
