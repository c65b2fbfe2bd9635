/*
 * Plays real pages in MoviePlayer to show that the next movie cannot reach what an earlier one
 * stored. The stores are localStorage, IndexedDB, a BroadcastChannel listener and a SharedWorker's
 * memory. A further check confirms that the storage sweep script empties the persistent stores.
 * initTestCase writes the pages, the shared reader script and worker, and a one-frame SWF into a
 * temporary folder. Pages report through fscommand, which the player emits as fsCommand; waitFor
 * scans a QSignalSpy for a named command and returns its text, a JSON object of what was found.
 * Every case first runs write, which must find its own secret in all four places before the next
 * movie is tried.
 */
#include "movie/MoviePlayer.h"
#include "movie/MoviePlayerScript.h"
#include "movie/WebEngine.h"
#include "swfwriter/SwfWriter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

namespace {

// Leaves a secret in every store a page has, and keeps answering for it on a
// broadcast channel and from a shared worker; then reads it all back.
constexpr char writer[] = R"HTML(<!DOCTYPE html><html><body><script>
var answer = new BroadcastChannel("kiosk");
answer.onmessage = function () { answer.postMessage("SECRET"); };
var worker = new SharedWorker("../shared/worker.js", "kiosk");
localStorage.setItem("secret", "SECRET");
// The worker has kept the secret once it answers.
worker.port.onmessage = function () {
    var open = indexedDB.open("kiosk", 1);
    open.onupgradeneeded = function () { open.result.createObjectStore("s"); };
    open.onsuccess = function () {
        var tx = open.result.transaction("s", "readwrite");
        tx.objectStore("s").put("SECRET", "secret");
        tx.oncomplete = function () {
            open.result.close();
            readAll("STORED");
        };
    };
};
worker.port.postMessage("SECRET");
worker.port.postMessage("?");
</script><script src="../shared/read.js"></script></body></html>
)HTML";

// What a page finds of the secret: the store, the database, an answer on the
// channel and the worker's memory, each null when it finds nothing.
constexpr char reader[] = R"JS(
function readAll(command) {
    var found = { local: localStorage.getItem("secret"), database: null, channel: null,
                  worker: null };
    var waits = [];
    waits.push(indexedDB.databases().then(function (list) {
        if (!list.some(function (db) { return db.name === "kiosk"; }))
            return;
        return new Promise(function (done) {
            var open = indexedDB.open("kiosk");
            open.onsuccess = function () {
                if (!open.result.objectStoreNames.contains("s"))
                    return done();
                var get = open.result.transaction("s").objectStore("s").get("secret");
                get.onsuccess = function () {
                    found.database = get.result || null;
                    open.result.close();
                    done();
                };
                get.onerror = done;
            };
            open.onerror = done;
        });
    }));
    waits.push(new Promise(function (done) {
        var ask = new BroadcastChannel("kiosk");
        ask.onmessage = function (event) { found.channel = event.data; done(); };
        ask.postMessage("ping");
        // Bounds the wait for an answer that should never come.
        setTimeout(done, 1500);
    }));
    waits.push(new Promise(function (done) {
        var port = new SharedWorker("../shared/worker.js", "kiosk").port;
        port.onmessage = function (event) { found.worker = event.data; done(); };
        port.postMessage("?");
    }));
    Promise.all(waits).then(function () { fscommand(command, JSON.stringify(found)); });
}
)JS";

// Runs the shared reader as soon as it loads and reports under READ.
constexpr char readerPage[] = R"HTML(<!DOCTYPE html><html><body>
<script src="../shared/read.js"></script><script>readAll("READ");</script></body></html>
)HTML";

// Keeps what it is given, and tells it to whoever asks.
constexpr char sharedWorker[] = R"JS(
var kept = null;
onconnect = function (event) {
    var port = event.ports[0];
    port.onmessage = function (message) {
        if (message.data === "?")
            port.postMessage(kept);
        else
            kept = message.data;
    };
};
)JS";

} // namespace

// What one movie stores is never read by the next: not by a movie of another
// folder, nor by one of the same folder on the next screen, while the first
// is still shown (a transition) or after it has gone.
class TestMovieStorage final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nextMovieFindsNothing_data();
    void nextMovieFindsNothing();
    void flashMovieFindsNothing();
    void sweepEmptiesTheStores();

private:
    // Writes text to a path relative to m_root, making its folders first.
    void put(const QString& name, const QByteArray& text);
    static QString waitFor(QSignalSpy& spy, const QString& command);
    // Precondition: the player already holds a QWebEngineView among its children; findChild
    // returns the first one found.
    static QWebEnginePage* webPage(MoviePlayer& player)
    {
        return player.findChild<QWebEngineView*>()->page();
    }
    // Plays the writer in player and checks that it reads its own secret back.
    void write(MoviePlayer& player);

    // Holds the pages for the whole run. entrada and menu are the two movie folders the rows call
    // the same folder and another folder; both reach shared/ through ../.
    QTemporaryDir m_root;
};

void TestMovieStorage::put(const QString& name, const QByteArray& text)
{
    // Making the parent folder lets names carry subfolders.
    QDir().mkpath(QFileInfo(m_root.filePath(name)).path());
    QFile file(m_root.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void TestMovieStorage::initTestCase()
{
    QVERIFY(m_root.isValid());
    put(QStringLiteral("entrada/guarda.html"), writer);
    put(QStringLiteral("entrada/lee.html"), readerPage);
    put(QStringLiteral("menu/lee.html"), readerPage);
    put(QStringLiteral("shared/read.js"), reader);
    put(QStringLiteral("shared/worker.js"), sharedWorker);
    // A SWF with a single shown frame for the Flash case; only that the player loads it matters.
    SwfWriter flash(8, {100, 100}, Qt::white);
    flash.showFrame();
    QVERIFY(flash.save(m_root.filePath(QStringLiteral("entrada/menu.swf"))));
}

QString TestMovieStorage::waitFor(QSignalSpy& spy, const QString& command)
{
    // seen walks the spy's recorded emissions in order and waits up to 20 s for another only once
    // it has caught up. Other commands are skipped, so unrelated fscommand calls do not end the
    // wait. On timeout it returns <timeout>, which fromJson reads as an empty object.
    for (int seen = 0;; ++seen) {
        if (seen == spy.size() && !spy.wait(20000))
            return QStringLiteral("<timeout>");
        if (spy.at(seen).at(0).toString() == command)
            return spy.at(seen).at(1).toString();
    }
}

void TestMovieStorage::write(MoviePlayer& player)
{
    // The spy exists before setMovie, so no emission from the load is missed.
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    player.setMovie(m_root.filePath(QStringLiteral("entrada/guarda.html")));
    // STORED comes only after the IndexedDB write has committed and the worker has confirmed it
    // holds the secret.
    const QJsonObject own = QJsonDocument::fromJson(waitFor(spy, "STORED").toUtf8()).object();
    // Every store works for the movie itself.
    QCOMPARE(own.value("local").toString(), QStringLiteral("SECRET"));
    QCOMPARE(own.value("database").toString(), QStringLiteral("SECRET"));
    // The channel answer comes from the writer's own listener, a separate BroadcastChannel object
    // in the same page.
    QCOMPARE(own.value("channel").toString(), QStringLiteral("SECRET"));
    QCOMPARE(own.value("worker").toString(), QStringLiteral("SECRET"));
}

void TestMovieStorage::nextMovieFindsNothing_data()
{
    QTest::addColumn<QString>("next");
    // writerGone destroys the first player before the second is made; samePlayer loads the next
    // movie into the first player; with both false, both players live at once.
    QTest::addColumn<bool>("writerGone");
    QTest::addColumn<bool>("samePlayer");
    QTest::newRow("another folder, the first still shown") << "menu/lee.html" << false << false;
    QTest::newRow("same folder, next screen, the first still shown")
        << "entrada/lee.html" << false << false;
    QTest::newRow("same folder, next screen, the first gone")
        << "entrada/lee.html" << true << false;
    QTest::newRow("another folder, next screen, the first gone")
        << "menu/lee.html" << true << false;
    QTest::newRow("same folder, same player") << "entrada/lee.html" << false << true;
}

void TestMovieStorage::nextMovieFindsNothing()
{
    QFETCH(QString, next);
    QFETCH(bool, writerGone);
    QFETCH(bool, samePlayer);
    auto first = std::make_unique<MoviePlayer>(nullptr, m_root.path());
    write(*first);
    // A failed write leaves nothing to compare, so the row stops there.
    if (QTest::currentTestFailed())
        return;
    std::unique_ptr<MoviePlayer> second;
    if (writerGone) {
        // The screen changes: its player goes, and the next screen's comes.
        first.reset();
        second = std::make_unique<MoviePlayer>(nullptr, m_root.path());
    } else if (!samePlayer) {
        second = std::make_unique<MoviePlayer>(nullptr, m_root.path());
    }
    MoviePlayer& player = second ? *second : *first;
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    player.setMovie(m_root.filePath(next));
    const QJsonObject found = QJsonDocument::fromJson(waitFor(spy, "READ").toUtf8()).object();
    // A timeout or unreadable answer gives an empty object, which would otherwise pass as finding
    // nothing.
    QVERIFY2(!found.isEmpty(), "the next movie did not answer");
    QStringList reached;
    // Collects each store that returned a value; comparing with an empty list makes a failure name
    // them.
    for (const char* store : {"local", "database", "channel", "worker"})
        if (!found.value(QLatin1String(store)).isNull())
            reached.append(QLatin1String(store));
    QCOMPARE(reached, QStringList());
}

void TestMovieStorage::flashMovieFindsNothing()
{
    // The Flash player keeps a movie's shared objects in its page's storage.
    MoviePlayer first(nullptr, m_root.path());
    write(first);
    if (QTest::currentTestFailed())
        return;
    MoviePlayer flash(nullptr, m_root.path());
    // The script must run in the loaded Flash page, not in one still loading.
    QSignalSpy loaded(&flash, &MoviePlayer::loaded);
    flash.setMovie(m_root.filePath(QStringLiteral("entrada/menu.swf")));
    QVERIFY(loaded.wait(20000));
    QSignalSpy spy(&flash, &MoviePlayer::fsCommand);
    // String turns a missing item into the text null, and the page's host follows after a space.
    webPage(flash)->runJavaScript(QStringLiteral(
        "fscommand('READ', String(localStorage.getItem('secret')) + ' ' + location.host)"));
    const QStringList found = waitFor(spy, QStringLiteral("READ")).split(QLatin1Char(' '));
    QCOMPARE(found.value(0), QStringLiteral("null"));
    // A host different from the writer's shows that the Flash page has an origin, and so storage,
    // of its own.
    QVERIFY(found.value(1) != webPage(first)->url().host());
}

void TestMovieStorage::sweepEmptiesTheStores()
{
    // What a page runs on the movie it leaves.
    MoviePlayer player(nullptr, m_root.path());
    write(player);
    if (QTest::currentTestFailed())
        return;
    QWebEnginePage* page = webPage(player);
    page->runJavaScript(MoviePlayerScript::storageSweep(), QWebEngineScript::MainWorld);
    // The page answers late calls as it goes, after this function.
    const auto swept = std::make_shared<bool>(false);
    // Each retry queues a fresh query and returns the last answer received. It turns true once the
    // page sets window.corvanaSwept after the sweep.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            page->runJavaScript(QStringLiteral("window.corvanaSwept === true"),
                                QWebEngineScript::MainWorld,
                                [swept](const QVariant& done) { *swept = done.toBool(); });
            return *swept;
        }(),
        20000);
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    // readAll is still defined, since the writer page loaded read.js.
    page->runJavaScript(QStringLiteral("readAll('READ')"));
    const QJsonObject found = QJsonDocument::fromJson(waitFor(spy, "READ").toUtf8()).object();
    // The persistent stores are empty after the sweep.
    QVERIFY(found.value("local").isNull());
    QVERIFY(found.value("database").isNull());
    // The movie itself still runs, with its channel and its worker.
    QCOMPARE(found.value("worker").toString(), QStringLiteral("SECRET"));
}

int main(int argc, char** argv)
{
    // Called before QApplication exists, which is why this file has its own main instead of a test
    // macro.
    WebEngine::prepareProcess();
    QApplication app(argc, argv);
    TestMovieStorage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_moviestorage.moc"
