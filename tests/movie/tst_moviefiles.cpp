/*
 * Checks which files a web-engine page can read from a copy of the sample program, through the
 * program's custom scheme handler. initTestCase builds the tree. It holds control.txt as the file
 * that may be read, a link out of the root and one that stays inside, hard links and copies of the
 * settings and database under harmless names, and a worker script. It then loads two pages of one
 * origin: the Flash page, and an HTML page inside the folder. fetched() and read() run a script in
 * one of these pages and get its answer back through document.title, tagged with a counter so that
 * stale title changes are skipped. The data rows pair addresses with the text expected or
 * "refused".
 */
#include "movie/WebEngine.h"
#include "movie/WebEngineSchemeHandler.h"
#include "support/SampleCopy.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <unistd.h>

#include <utility>

namespace {

// Makes the parent folders first. A failed QVERIFY here returns only from this helper: the test is
// marked failed, but the caller goes on.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// What a movie's page reads through the engine from a copy of the sample:
// requests go through Chromium's own URL handling, then the scheme handler.
class TestMovieFiles final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fetch_data();
    void fetch();
    void secrets_data();
    void secrets();

private:
    // The text the page's fetch() of address got, or "refused".
    QString fetched(const QString& address);
    // The text an HTML movie got through how ("fetch", "XMLHttpRequest" or "worker").
    QString read(const QString& how, const QString& address);

    // Owns every file made here; they are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_root;
    QWebEnginePage* m_page = nullptr;
    // An HTML movie of the folder, for requests a page's own scripts make.
    QWebEnginePage* m_movie = nullptr;
};

void TestMovieFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Root of the copied program; its path is what newOrigin is given.
    m_root = m_dir.filePath(QStringLiteral("programa"));
    QVERIFY(copySample(m_root));
    const QString entrada = m_root + QStringLiteral("/DAT/interfaz/entrada/");
    put(entrada + QStringLiteral("control.txt"), "CONTROL");
    put(m_root + QStringLiteral("/KMX/ORDERS.DB-wal"), "WAL");
    // secreto.txt lies outside m_root, in a sibling folder within the temporary folder.
    put(m_dir.filePath(QStringLiteral("fuera/a/b/secreto.txt")), "SECRETO");
    // A folder link that leads out, as a careless copy of a presentation may have.
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("fuera/a/b")),
                        entrada + QStringLiteral("enlace")));
    // A symbolic link that stays within the root: /DAT/dentro/control.txt resolves to the allowed
    // file.
    QVERIFY(QFile::link(m_root + QStringLiteral("/DAT/interfaz/entrada"),
                        m_root + QStringLiteral("/DAT/dentro")));

    // The program's secrets beside the intro movie, under other names.
    const QString conf = m_root + QStringLiteral("/DAT/CONF.INI");
    QFile settings(conf);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // Read from the sample's own CONF.INI, which must contain "Password", so that every copy below
    // carries it.
    const QByteArray secret = settings.readAll();
    QVERIFY(secret.contains("Password"));
    const QString database = m_root + QStringLiteral("/KMX/ORDERS.DB");
    // Made only when the sample has no database: 16 header bytes plus 4080 zero bytes, 4096 in
    // all.
    if (!QFile::exists(database))
        put(database, QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0'));
    // ::link makes hard links, so each name is the same file as the target under another name; 0
    // means success. datos.js gives one of them a script's extension.
    for (const auto& [target, name] : {std::pair{conf, QStringLiteral("claves.txt")},
                                       std::pair{conf, QStringLiteral("datos.js")},
                                       std::pair{database, QStringLiteral("base.txt")}})
        QCOMPARE(::link(QFile::encodeName(target).constData(),
                        QFile::encodeName(entrada + name).constData()),
                 0);
    // Byte-for-byte copies, made as new files rather than links.
    put(entrada + QStringLiteral("CONF - copia.INI"), secret);
    put(entrada + QStringLiteral("copia.txt"), secret);
    put(entrada + QStringLiteral("copia.json"), secret);
    // A worker of the movie's own that reads what it is told to.
    put(entrada + QStringLiteral("lector.js"), "onmessage = function (e) {\n"
                                               "  var text = 'refused';\n"
                                               "  try {\n"
                                               "    var x = new XMLHttpRequest();\n"
                                               "    x.open('GET', e.data, false);\n"
                                               "    x.send();\n"
                                               "    if (x.status === 200) text = x.responseText;\n"
                                               "  } catch (err) {}\n"
                                               "  postMessage(text);\n"
                                               "};\n");

    // Owned by this object and deleted in cleanupTestCase. The load must finish within 20 s and
    // report success.
    m_page = new QWebEnginePage(WebEngine::profile(), this);
    QSignalSpy loaded(m_page, &QWebEnginePage::loadFinished);
    m_page->load(WebEngineSchemeHandler::flashPage(WebEngineSchemeHandler::newOrigin(m_root)));
    QVERIFY(loaded.wait(20000));
    QVERIFY(loaded.first().first().toBool());

    // Written before the second page is loaded, and loaded through urlFor, so the page's scripts
    // run as a document served from inside the folder.
    put(entrada + QStringLiteral("lectora.html"), "<!DOCTYPE html><title>lectora</title><p>x</p>");
    m_movie = new QWebEnginePage(WebEngine::profile(), this);
    QSignalSpy movieLoaded(m_movie, &QWebEnginePage::loadFinished);
    m_movie->load(WebEngineSchemeHandler::urlFor(WebEngineSchemeHandler::newOrigin(m_root),
                                                 entrada + QStringLiteral("lectora.html")));
    QVERIFY(movieLoaded.wait(20000));
    QVERIFY(movieLoaded.first().first().toBool());
}

void TestMovieFiles::cleanupTestCase()
{
    // Deleting a page also removes it from this object's children, so it is not deleted twice.
    delete m_movie;
    delete m_page;
}

QString TestMovieFiles::fetched(const QString& address)
{
    // Each answer gets a title of its own, so that every one is a change.
    static int count = 0;
    // Static across calls: the first call uses "R1:", the next "R2:", and so on.
    const QString marker = QStringLiteral("R%1:").arg(++count);
    QSignalSpy titles(m_page, &QWebEnginePage::titleChanged);
    // A non-ok status and a failed fetch both become 'refused'. The address goes into a
    // single-quoted script literal unescaped, so it must not contain a quote.
    m_page->runJavaScript(QStringLiteral("Promise.resolve().then(() => fetch('%1'))"
                                         "  .then(r => r.ok ? r.text() : 'refused')"
                                         "  .catch(() => 'refused')"
                                         "  .then(t => { document.title = '%2' + t; });")
                              .arg(address, marker));
    // Each wait lasts up to 10 s. Titles without this call's marker are skipped, and "<timeout>"
    // comes back when a wait ends with no new title.
    while (titles.wait(10000)) {
        const QString title = titles.last().first().toString();
        if (title.startsWith(marker))
            return title.mid(marker.size());
    }
    return QStringLiteral("<timeout>");
}

QString TestMovieFiles::read(const QString& how, const QString& address)
{
    // fetch() is the Flash page's, as for every other address.
    if (how == QLatin1String("fetch"))
        return fetched(address);
    // A counter of its own with prefix X, separate from fetched()'s R markers.
    static int count = 0;
    const QString marker = QStringLiteral("X%1:").arg(++count);
    QString reader;
    // The worker is loaded from an absolute path of the origin. A failing worker answers 'worker
    // failed', which differs from 'refused'.
    if (how == QLatin1String("worker"))
        reader = QStringLiteral("new Promise(r => { const w = new Worker('/DAT/interfaz/entrada/"
                                "lector.js'); w.onmessage = e => r(e.data);"
                                " w.onerror = () => r('worker failed'); w.postMessage('%1'); })");
    else
        reader = QStringLiteral("new Promise(r => { const x = new XMLHttpRequest(); x.open('GET', "
                                "'%1'); x.onload = () => r(x.status === 200 ? x.responseText : "
                                "'refused'); x.onerror = () => r('refused'); x.send(); })");
    QSignalSpy titles(m_movie, &QWebEnginePage::titleChanged);
    // arg() fills the reader's single %1 with the address; the marker is added in a second string
    // with a %1 of its own.
    m_movie->runJavaScript(
        reader.arg(address) +
        QStringLiteral(".then(t => { document.title = '%1' + t; });").arg(marker));
    while (titles.wait(10000)) {
        const QString title = titles.last().first().toString();
        if (title.startsWith(marker))
            return title.mid(marker.size());
    }
    return QStringLiteral("<timeout>");
}

void TestMovieFiles::secrets_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    const QString refused = QStringLiteral("refused");
    const QString entrada = QStringLiteral("/DAT/interfaz/entrada/");
    // Seven rows for each of the three ways, 21 in all, named like "worker, control".
    for (const char* how : {"fetch", "XMLHttpRequest", "worker"}) {
        // Returns the row so that further columns can be streamed after how.
        const auto row = [how](const char* what) -> QTestData& {
            return QTest::addRow("%s, %s", how, what) << QString::fromLatin1(how);
        };
        // The movie's own data comes through each way.
        row("control") << entrada + "control.txt"
                       << "CONTROL";
        row("hard link to CONF.INI") << entrada + "claves.txt" << refused;
        row("hard link to CONF.INI, named a script") << entrada + "datos.js" << refused;
        row("hard link to the database") << entrada + "base.txt" << refused;
        // %20 stands for each space in the copy's name.
        row("copy of CONF.INI, as Windows names it") << entrada + "CONF%20-%20copia.INI" << refused;
        row("copy of CONF.INI as text") << entrada + "copia.txt" << refused;
        row("copy of CONF.INI as JSON") << entrada + "copia.json" << refused;
    }
}

void TestMovieFiles::secrets()
{
    QFETCH(QString, how);
    QFETCH(QString, address);
    QFETCH(QString, text);
    QCOMPARE(read(how, address), text);
}

void TestMovieFiles::fetch_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    const QString refused = QStringLiteral("refused");
    QTest::newRow("control beside the intro") << "/DAT/interfaz/entrada/control.txt"
                                              << "CONTROL";
    // Other letter case must still reach the allowed file.
    QTest::newRow("control, other case") << "/dat/INTERFAZ/Entrada/CONTROL.TXT"
                                         << "CONTROL";
    QTest::newRow("control through a link inside") << "/DAT/dentro/control.txt"
                                                   << "CONTROL";
    // Through the link that leads out of the root.
    QTest::newRow("link out") << "/DAT/interfaz/entrada/enlace/secreto.txt" << refused;
    QTest::newRow("link, then encoded slashes")
        << "/DAT/interfaz/entrada/enlace/..%2F..%2F..%2Fetc%2Fpasswd" << refused;
    QTest::newRow("link, then encoded slashes to CONF.INI")
        << "/DAT/interfaz/entrada/enlace/..%2F..%2F..%2Fprograma%2FDAT%2FCONF.INI" << refused;
    QTest::newRow("link, then encoded backslashes")
        << "/DAT/interfaz/entrada/enlace/..%5C..%5C..%5Cetc%5Cpasswd" << refused;
    // %25 encodes the percent sign, so a single decode leaves %2F in place.
    QTest::newRow("double encoding")
        << "/DAT/interfaz/entrada/enlace/..%252F..%252Fsecreto.txt" << refused;
    // An encoded NUL between the settings' name and a text extension.
    QTest::newRow("NUL") << "/DAT/CONF.INI%00.txt" << refused;
    QTest::newRow("dots") << "/DAT/interfaz/entrada/../../../../etc/passwd" << refused;
    QTest::newRow("CONF.INI") << "/DAT/CONF.INI" << refused;
    QTest::newRow("conf.ini") << "/dat/conf.ini" << refused;
    // %2E%2E is an encoded "..", leading from interfaz back to DAT.
    QTest::newRow("Conf.Ini through dots") << "/DAT/interfaz/%2E%2E/Conf.Ini" << refused;
    QTest::newRow("database") << "/KMX/ORDERS.DB" << refused;
    QTest::newRow("database, small letters") << "/kmx/orders.db" << refused;
    QTest::newRow("write-ahead log") << "/Kmx/Orders.db-WAL" << refused;
}

void TestMovieFiles::fetch()
{
    QFETCH(QString, address);
    QFETCH(QString, text);
    QCOMPARE(fetched(address), text);
}

int main(int argc, char** argv)
{
    // Runs before the QApplication exists, which is why main is written out here.
    WebEngine::prepareProcess();
    QApplication app(argc, argv);
    TestMovieFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_moviefiles.moc"
