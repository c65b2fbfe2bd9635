/*
 * Checks, with Qt Test, the rules that keep a movie page inside its own program folder. It covers
 * which addresses a movie's sandbox lets it navigate to or load, and which the profile-wide
 * network filter passes. It also checks how the proxy trap reads the target of a SOCKS 5 request,
 * and how the scheme handler maps corvana: addresses to files, origins and MIME types.
 * initTestCase builds a temporary tree once: the root folder, a sibling whose name shares its
 * prefix, an outside folder, and links in both directions. It also registers one origin for the
 * root in m_host. Each data-driven slot pairs a _data table with a function that fetches a row and
 * compares one call's result with the expected value.
 */
#include "movie/WebEngineNetworkFilter.h"
#include "movie/WebEngineProxyTrap.h"
#include "movie/WebEngineSandbox.h"
#include "movie/WebEngineSchemeHandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs the slots in declaration order after initTestCase, so every row can rely on the
// tree and the host that initTestCase set up.
class TestMoviePlayerSandbox final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void navigation_data();
    void navigation();
    void resources_data();
    void resources();
    void emptyRootAllowsNoFile();
    void networkFilter_data();
    void networkFilter();
    void proxyTrapTarget_data();
    void proxyTrapTarget();
    void schemeFiles_data();
    void schemeFiles();
    void schemeOriginsAreMovies();
    void mimeTypes_data();
    void mimeTypes();

private:
    // The sandbox of a movie of the root folder, with its origin m_host.
    WebEngineSandbox sandbox() const;

    // Owns the whole temporary tree, links included; it is removed with the test object.
    QTemporaryDir m_dir;
    // <tmp>/program, the only folder that sandbox() confines movies to.
    QString m_root;
    QString m_host;
};

// Builds a fresh sandbox on each call, so no row's state reaches the next. Setting the origin is
// what admits corvana: addresses, as schemeOriginsAreMovies shows by checking one URL before and
// after.
WebEngineSandbox TestMoviePlayerSandbox::sandbox() const
{
    WebEngineSandbox movie(m_root);
    movie.setOrigin(m_host);
    return movie;
}

void TestMoviePlayerSandbox::initTestCase()
{
    // Every later step writes inside m_dir, so nothing else is worth running if it could not be
    // made.
    QVERIFY(m_dir.isValid());
    // <tmp>/program is the root; <tmp>/programa and <tmp>/other lie beside it.
    const QString base = m_dir.path();
    m_root = base + QStringLiteral("/program");
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/DAT/Interfaz/MENU")));
    // programa shares the root's name as a prefix, so containment must compare whole path
    // components: <tmp>/programa/x.html is not inside <tmp>/program.
    QVERIFY(QDir().mkpath(base + QStringLiteral("/programa")));
    QVERIFY(QDir().mkpath(base + QStringLiteral("/other")));
    // Empty files suffice; only where they exist matters.
    for (const QString& name :
         {QStringLiteral("/program/DAT/Interfaz/MENU/menu.html"),
          QStringLiteral("/programa/x.html"), QStringLiteral("/other/secret.txt")}) {
        QFile file(base + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // escape lies inside the root by name but resolves into the outside folder, so a path that
    // looks inside can end outside.
    QVERIFY(QFile::link(base + QStringLiteral("/other"), m_root + QStringLiteral("/escape")));
    // The reverse direction: a link outside the root that resolves into it.
    QVERIFY(QFile::link(m_root + QStringLiteral("/DAT"), base + QStringLiteral("/shortcut")));
    // Registered after the tree exists; each newOrigin call gives a new host, so only this value
    // matches the default sandbox.
    m_host = WebEngineSchemeHandler::newOrigin(m_root);
}

void TestMoviePlayerSandbox::navigation_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("allowed");
    const QString base = m_dir.path();
    // file: rows reach the local-file branch of allowsNavigation; own rows build corvana:
    // addresses under the registered host.
    auto file = [](const QString& path) {
        return QUrl::fromLocalFile(path);
    };
    // Copied, so the lambda captures a plain string rather than this.
    const QString host = m_host;
    auto own = [host](const QString& path) {
        return QUrl(QStringLiteral("corvana://") + host + path);
    };
    QTest::newRow("movie inside") << own("/DAT/Interfaz/MENU/menu.html") << true;
    // The decision goes by host and path, not by whether the file exists: a missing file under the
    // own host still passes.
    QTest::newRow("missing file inside") << own("/DAT/nothing.html") << true;
    QTest::newRow("with query and fragment") << own("/DAT/Interfaz/MENU/menu.html?a=1#b") << true;
    // A host registered for another folder is refused even though the handler knows it.
    QTest::newRow("another folder's host")
        << QUrl(QStringLiteral("corvana://") + WebEngineSchemeHandler::newOrigin(base + "/other") +
                "/secret.txt")
        << false;
    // A second newOrigin for the same root gives a different host, and the sandbox refuses it:
    // admission is per movie, not per folder.
    QTest::newRow("another movie's host of the same folder")
        << QUrl(QStringLiteral("corvana://") + WebEngineSchemeHandler::newOrigin(m_root) +
                "/DAT/Interfaz/MENU/menu.html")
        << false;
    QTest::newRow("unknown host") << QUrl(QStringLiteral("corvana://nohost/x.html")) << false;
    // Movies are served through the program's scheme only: no file: address.
    QTest::newRow("file inside") << file(m_root + "/DAT/Interfaz/MENU/menu.html") << false;
    // Every file: address is refused, so these rows check that no dot segment, encoding, prefix or
    // link trick reopens that route.
    QTest::newRow("dot dot out") << file(m_root + "/DAT/../../other/secret.txt") << false;
    QTest::newRow("encoded dot dot out")
        << QUrl(QStringLiteral("file://") + m_root + "/DAT/%2E%2E/%2E%2E/other/secret.txt")
        << false;
    QTest::newRow("folder with the same prefix") << file(base + "/programa/x.html") << false;
    QTest::newRow("link pointing out") << file(m_root + "/escape/secret.txt") << false;
    QTest::newRow("other local file") << file(QStringLiteral("/etc/hostname")) << false;
    // A file URL with a host names a remote share, refused even for a path inside the root.
    QTest::newRow("file on another host")
        << QUrl(QStringLiteral("file://server") + m_root + "/DAT/Interfaz/MENU/menu.html") << false;
    QTest::newRow("http") << QUrl(QStringLiteral("http://127.0.0.1/")) << false;
    QTest::newRow("https") << QUrl(QStringLiteral("https://example.com/menu.html")) << false;
    QTest::newRow("websocket") << QUrl(QStringLiteral("ws://127.0.0.1:80/")) << false;
    QTest::newRow("qrc") << QUrl(QStringLiteral("qrc:/qtwebchannel/qwebchannel.js")) << false;
    QTest::newRow("data page") << QUrl(QStringLiteral("data:text/html,<b>x</b>")) << false;
    // Only two about: pages pass: about:blank and about:srcdoc, which frames with inline content
    // use.
    QTest::newRow("empty page") << QUrl(QStringLiteral("about:blank")) << true;
    QTest::newRow("frame source") << QUrl(QStringLiteral("about:srcdoc")) << true;
    QTest::newRow("other about page") << QUrl(QStringLiteral("about:version")) << false;
    QTest::newRow("chrome page") << QUrl(QStringLiteral("chrome://gpu")) << false;
    // An empty QUrl must be refused, not read as a relative address.
    QTest::newRow("empty") << QUrl() << false;
}

void TestMoviePlayerSandbox::navigation()
{
    QFETCH(QUrl, url);
    QFETCH(bool, allowed);
    // sandbox() gives each row a new instance whose origin is m_host.
    QCOMPARE(sandbox().allowsNavigation(url), allowed);
}

void TestMoviePlayerSandbox::resources_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("allowed");
    // Resources follow the same host rule as navigation.
    QTest::newRow("file inside") << QUrl(QStringLiteral("corvana://") + m_host +
                                         "/DAT/Interfaz/MENU/menu.html")
                                 << true;
    QTest::newRow("file inside, another movie's host")
        << QUrl(QStringLiteral("corvana://") + WebEngineSchemeHandler::newOrigin(m_root) +
                "/DAT/Interfaz/MENU/menu.html")
        << false;
    QTest::newRow("file: address inside")
        << QUrl::fromLocalFile(m_root + "/DAT/Interfaz/MENU/menu.html") << false;
    QTest::newRow("file outside") << QUrl::fromLocalFile(m_dir.path() + "/other/secret.txt")
                                  << false;
    // Neither file is created in the tree; both rows name files a movie must not read through a
    // file: address.
    QTest::newRow("the program's settings")
        << QUrl::fromLocalFile(m_root + "/DAT/CONF.INI") << false;
    QTest::newRow("the database's log")
        << QUrl::fromLocalFile(m_root + "/KMX/ORDERS.DB-wal") << false;
    // Unlike navigation, which refuses a data: page, resource loading accepts data: and blob:
    // addresses.
    QTest::newRow("data") << QUrl(QStringLiteral("data:image/png;base64,AAAA")) << true;
    QTest::newRow("blob") << QUrl(QStringLiteral("blob:file:///1234")) << true;
    QTest::newRow("http") << QUrl(QStringLiteral("http://127.0.0.1:8080/x.png")) << false;
}

void TestMoviePlayerSandbox::resources()
{
    QFETCH(QUrl, url);
    QFETCH(bool, allowed);
    QCOMPARE(sandbox().allowsResource(url), allowed);
}

void TestMoviePlayerSandbox::emptyRootAllowsNoFile()
{
    // Empty root and no origin: an empty root must not match every path, so even / is not
    // contained.
    const WebEngineSandbox sandbox{QString()};
    QVERIFY(!sandbox.allowsNavigation(QUrl::fromLocalFile(QStringLiteral("/etc/hostname"))));
    QVERIFY(!sandbox.containsPath(QStringLiteral("/")));
}

void TestMoviePlayerSandbox::networkFilter_data()
{
    // The profile's wall, for pages, frames and workers of any folder.
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("allowed");
    const QString host = m_host;
    // The filter covers every page, so it takes a registered corvana: host such as m_host and
    // refuses nohost.
    QTest::newRow("a folder's file") << QUrl("corvana://" + host + "/DAT/x.png") << true;
    // The .corvana path serves the player's runtime under a movie's host, which schemeFiles maps
    // to the runtime folder.
    QTest::newRow("the Flash player") << QUrl("corvana://" + host + "/.corvana/ruffle.js") << true;
    QTest::newRow("unknown host") << QUrl(QStringLiteral("corvana://nohost/x")) << false;
    QTest::newRow("data") << QUrl(QStringLiteral("data:text/javascript,1")) << true;
    // A blob: that wraps a corvana: origin passes along with its origin.
    QTest::newRow("blob") << QUrl("blob:corvana://" + host + "/1234") << true;
    QTest::newRow("empty page") << QUrl(QStringLiteral("about:blank")) << true;
    QTest::newRow("other about page") << QUrl(QStringLiteral("about:version")) << false;
    // file: is refused profile-wide, in line with the sandbox.
    QTest::newRow("file") << QUrl::fromLocalFile(m_root + "/DAT/Interfaz/MENU/menu.html") << false;
    QTest::newRow("http") << QUrl(QStringLiteral("http://127.0.0.1:8080/x")) << false;
    QTest::newRow("https") << QUrl(QStringLiteral("https://example.com/")) << false;
    QTest::newRow("ws") << QUrl(QStringLiteral("ws://127.0.0.1:8080/")) << false;
    QTest::newRow("wss") << QUrl(QStringLiteral("wss://example.com/")) << false;
    QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://example.com/x")) << false;
    QTest::newRow("chrome") << QUrl(QStringLiteral("chrome://gpu")) << false;
    QTest::newRow("qrc") << QUrl(QStringLiteral("qrc:/qtwebchannel/qwebchannel.js")) << false;
    QTest::newRow("empty") << QUrl() << false;
}

void TestMoviePlayerSandbox::networkFilter()
{
    QFETCH(QUrl, url);
    QFETCH(bool, allowed);
    // allows is static: it needs no sandbox or origin, yet still tells a registered host from an
    // unknown one.
    QCOMPARE(WebEngineNetworkFilter::allows(url), allowed);
}

void TestMoviePlayerSandbox::proxyTrapTarget_data()
{
    // SOCKS 5 connection requests as the engine sends them to the trap.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("target");
    // Each row pairs raw request bytes with the target the trap should report. A complete request
    // gives host:port, an empty string means bytes are still missing, and ? means the bytes cannot
    // be read as a request.
    QTest::newRow("IPv4") << QByteArray::fromHex("050100017f0000010d96") << "127.0.0.1:3478";
    QTest::newRow("name") << QByteArray::fromHex("050100030b6578616d706c652e636f6d01bb")
                          << "example.com:443";
    QTest::newRow("IPv6") << QByteArray::fromHex("05010004000000000000000000000000000000010050")
                          << "[::1]:80";
    // Incomplete requests yield a null QString, kept apart from ?, so a caller can tell waiting
    // for more from giving up.
    QTest::newRow("port still missing") << QByteArray::fromHex("050100017f000001") << QString();
    QTest::newRow("name still missing") << QByteArray::fromHex("050100030b6578") << QString();
    QTest::newRow("head still missing") << QByteArray::fromHex("0501") << QString();
    // Plain HTTP text is not a SOCKS 5 request.
    QTest::newRow("not SOCKS 5") << QByteArray("GET / HTTP/1.1") << "?";
    QTest::newRow("unknown address type") << QByteArray::fromHex("0501000900") << "?";
}

void TestMoviePlayerSandbox::proxyTrapTarget()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, target);
    QCOMPARE(WebEngineProxyTrap::targetOf(request), target);
}

void TestMoviePlayerSandbox::schemeFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    // The runtime folder lies outside the root. CORVANA_RUFFLE_DIR points the handler at it, and
    // it is set in the _data function so it is in place before any row of schemeFiles runs.
    const QString runtime = m_dir.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile loader(runtime + QStringLiteral("/ruffle.js"));
    QVERIFY(loader.open(QIODevice::WriteOnly));
    qputenv("CORVANA_RUFFLE_DIR", runtime.toLocal8Bit());

    QTest::newRow("movie") << "/DAT/Interfaz/MENU/menu.html"
                           << m_root + "/DAT/Interfaz/MENU/menu.html";
    // Lookup ignores letter case: a lower-case request finds the mixed-case file on disk.
    QTest::newRow("other letter case")
        << "/dat/interfaz/menu/MENU.HTML" << m_root + "/DAT/Interfaz/MENU/menu.html";
    QTest::newRow("missing") << "/DAT/nothing.swf" << QString();
    // A folder is not a file, so nothing is served.
    QTest::newRow("folder") << "/DAT" << QString();
    // The path stays inside the root by name, but the link resolves to <tmp>/other, so it is
    // refused.
    QTest::newRow("link out of the folder") << "/escape/secret.txt" << QString();
    QTest::newRow("dot dot out") << "/../other/secret.txt" << QString();
    QTest::newRow("encoded dot dot out") << "/%2E%2E/other/secret.txt" << QString();
    // %2F must not turn into a separator that reaches through the escape link.
    QTest::newRow("encoded slash") << "/escape%2Fsecret.txt" << QString();
    QTest::newRow("runtime file") << "/.corvana/ruffle.js" << runtime + "/ruffle.js";
    // .corvana maps to the runtime folder, but dot segments must not climb out of it.
    QTest::newRow("below the runtime") << "/.corvana/../other/secret.txt" << QString();
    QTest::newRow("missing runtime file") << "/.corvana/nothing.js" << QString();
}

void TestMoviePlayerSandbox::schemeFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, file);
    const QString host = m_host;
    const QUrl url(QStringLiteral("corvana://") + host + path);
    // localFile takes the whole URL: its host selects the root and its path the file.
    const QString found = WebEngineSchemeHandler::localFile(url);
    // Both sides are canonicalised, so links in the temporary path cannot make one file compare
    // unequal to itself. An empty result stays empty; canonicalFilePath of a missing file is empty
    // too.
    QCOMPARE(found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath(),
             file.isEmpty() ? QString() : QFileInfo(file).canonicalFilePath());
}

void TestMoviePlayerSandbox::schemeOriginsAreMovies()
{
    // Each movie has its own host, even in the same folder, and a movie's
    // sandbox lets through only its own; a forgotten host serves nothing.
    const QString other = m_dir.path() + QStringLiteral("/other");
    const QString first = WebEngineSchemeHandler::newOrigin(m_root);
    // The same folder spelled with a trailing slash still gets its own host, since each call makes
    // a new one.
    const QString second = WebEngineSchemeHandler::newOrigin(m_root + QStringLiteral("/"));
    QVERIFY(first != second);
    QVERIFY(WebEngineSchemeHandler::newOrigin(other) != first);
    const QUrl movie =
        WebEngineSchemeHandler::urlFor(first, m_root + "/DAT/Interfaz/MENU/menu.html");
    // urlFor puts the path relative to the root after the host and keeps its letter case.
    QCOMPARE(movie.toString(),
             QStringLiteral("corvana://%1/DAT/Interfaz/MENU/menu.html").arg(first));
    WebEngineSandbox own(m_root);
    // Without setOrigin the sandbox admits no corvana: host, not even the one registered for its
    // own root.
    QVERIFY(!own.allowsNavigation(movie));
    own.setOrigin(first);
    QVERIFY(own.allowsNavigation(movie));
    QVERIFY(own.allowsResource(movie));
    WebEngineSandbox next(m_root);
    next.setOrigin(second);
    QVERIFY(!next.allowsNavigation(movie));
    QVERIFY(!next.allowsResource(movie));
    // The origin alone is not enough: the host must also belong to the sandbox's root.
    WebEngineSandbox elsewhere(other);
    elsewhere.setOrigin(first);
    QVERIFY(!elsewhere.allowsResource(movie));
    QVERIFY(!own.allowsResource(QUrl(QStringLiteral("corvana://nohost/x"))));
    // The Flash page is served from the runtime path under the same host, so it shares the movie's
    // origin.
    const QUrl page =
        WebEngineSchemeHandler::flashPageFor(first, m_root + "/DAT/Interfaz/MENU/menu.html");
    QCOMPARE(page.path(), QStringLiteral("/.corvana/swf.html"));
    QCOMPARE(page.host(), first);

    // Once forgotten, the host maps to no root and no file, and even a sandbox set to it refuses
    // navigation. m_host is a different host, so other slots are unaffected.
    WebEngineSchemeHandler::forgetOrigin(first);
    QVERIFY(WebEngineSchemeHandler::rootOf(movie).isEmpty());
    QVERIFY(WebEngineSchemeHandler::localFile(movie).isEmpty());
    QVERIFY(!own.allowsNavigation(movie));
}

void TestMoviePlayerSandbox::mimeTypes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::newRow("wasm") << "a.wasm"
                          << "application/wasm";
    QTest::newRow("script") << "ruffle.js"
                            << "text/javascript";
    // The mapping ignores the letter case of the extension, as MENU.SWF shows.
    QTest::newRow("flash") << "MENU.SWF"
                           << "application/x-shockwave-flash";
    QTest::newRow("page") << "menu.html"
                          << "text/html";
    QTest::newRow("picture") << "fondo.jpg"
                             << "image/jpeg";
    QTest::newRow("sound") << "musica.mp3"
                           << "audio/mpeg";
}

void TestMoviePlayerSandbox::mimeTypes()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    // mimeType takes a bare file name, not a path or URL.
    QCOMPARE(WebEngineSchemeHandler::mimeType(name), type);
}

// The checks create no widget or web view, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestMoviePlayerSandbox)
#include "tst_movieplayersandbox.moc"
