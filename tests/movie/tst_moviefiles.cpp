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

namespace {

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

private:
    // The text the page's fetch() of address got, or "refused".
    QString fetched(const QString& address);

    QTemporaryDir m_dir;
    QString m_root;
    QWebEnginePage* m_page = nullptr;
};

void TestMovieFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = m_dir.filePath(QStringLiteral("programa"));
    QVERIFY(copySample(m_root));
    const QString entrada = m_root + QStringLiteral("/DAT/interfaz/entrada/");
    put(entrada + QStringLiteral("control.txt"), "CONTROL");
    put(m_root + QStringLiteral("/KMX/ORDERS.DB-wal"), "WAL");
    put(m_dir.filePath(QStringLiteral("fuera/a/b/secreto.txt")), "SECRETO");
    // A folder link that leads out, as a careless copy of a presentation may have.
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("fuera/a/b")),
                        entrada + QStringLiteral("enlace")));
    QVERIFY(QFile::link(m_root + QStringLiteral("/DAT/interfaz/entrada"),
                        m_root + QStringLiteral("/DAT/dentro")));

    m_page = new QWebEnginePage(WebEngine::profile(), this);
    QSignalSpy loaded(m_page, &QWebEnginePage::loadFinished);
    m_page->load(WebEngineSchemeHandler::flashPage(WebEngineSchemeHandler::newOrigin(m_root)));
    QVERIFY(loaded.wait(20000));
    QVERIFY(loaded.first().first().toBool());
}

void TestMovieFiles::cleanupTestCase()
{
    delete m_page;
}

QString TestMovieFiles::fetched(const QString& address)
{
    // Each answer gets a title of its own, so that every one is a change.
    static int count = 0;
    const QString marker = QStringLiteral("R%1:").arg(++count);
    QSignalSpy titles(m_page, &QWebEnginePage::titleChanged);
    m_page->runJavaScript(QStringLiteral("Promise.resolve().then(() => fetch('%1'))"
                                         "  .then(r => r.ok ? r.text() : 'refused')"
                                         "  .catch(() => 'refused')"
                                         "  .then(t => { document.title = '%2' + t; });")
                              .arg(address, marker));
    while (titles.wait(10000)) {
        const QString title = titles.last().first().toString();
        if (title.startsWith(marker))
            return title.mid(marker.size());
    }
    return QStringLiteral("<timeout>");
}

void TestMovieFiles::fetch_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    const QString refused = QStringLiteral("refused");
    QTest::newRow("control beside the intro") << "/DAT/interfaz/entrada/control.txt"
                                              << "CONTROL";
    QTest::newRow("control, other case") << "/dat/INTERFAZ/Entrada/CONTROL.TXT"
                                         << "CONTROL";
    QTest::newRow("control through a link inside") << "/DAT/dentro/control.txt"
                                                   << "CONTROL";
    QTest::newRow("link out") << "/DAT/interfaz/entrada/enlace/secreto.txt" << refused;
    QTest::newRow("link, then encoded slashes")
        << "/DAT/interfaz/entrada/enlace/..%2F..%2F..%2Fetc%2Fpasswd" << refused;
    QTest::newRow("link, then encoded slashes to CONF.INI")
        << "/DAT/interfaz/entrada/enlace/..%2F..%2F..%2Fprograma%2FDAT%2FCONF.INI" << refused;
    QTest::newRow("link, then encoded backslashes")
        << "/DAT/interfaz/entrada/enlace/..%5C..%5C..%5Cetc%5Cpasswd" << refused;
    QTest::newRow("double encoding")
        << "/DAT/interfaz/entrada/enlace/..%252F..%252Fsecreto.txt" << refused;
    QTest::newRow("NUL") << "/DAT/CONF.INI%00.txt" << refused;
    QTest::newRow("dots") << "/DAT/interfaz/entrada/../../../../etc/passwd" << refused;
    QTest::newRow("CONF.INI") << "/DAT/CONF.INI" << refused;
    QTest::newRow("conf.ini") << "/dat/conf.ini" << refused;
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
    WebEngine::prepareProcess();
    QApplication app(argc, argv);
    TestMovieFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_moviefiles.moc"
