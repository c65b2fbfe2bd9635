#include "movie/WebEngineSandbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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

private:
    QTemporaryDir m_dir;
    QString m_root;
};

void TestMoviePlayerSandbox::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // <tmp>/program is the root; <tmp>/programa and <tmp>/other lie beside it.
    const QString base = m_dir.path();
    m_root = base + QStringLiteral("/program");
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/DAT/Interfaz/MENU")));
    QVERIFY(QDir().mkpath(base + QStringLiteral("/programa")));
    QVERIFY(QDir().mkpath(base + QStringLiteral("/other")));
    for (const QString& name :
         {QStringLiteral("/program/DAT/Interfaz/MENU/menu.html"),
          QStringLiteral("/programa/x.html"), QStringLiteral("/other/secret.txt")}) {
        QFile file(base + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(base + QStringLiteral("/other"), m_root + QStringLiteral("/escape")));
    QVERIFY(QFile::link(m_root + QStringLiteral("/DAT"), base + QStringLiteral("/shortcut")));
}

void TestMoviePlayerSandbox::navigation_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("allowed");
    const QString base = m_dir.path();
    auto file = [](const QString& path) {
        return QUrl::fromLocalFile(path);
    };
    QTest::newRow("movie inside") << file(m_root + "/DAT/Interfaz/MENU/menu.html") << true;
    QTest::newRow("missing file inside") << file(m_root + "/DAT/nothing.html") << true;
    QTest::newRow("with query and fragment")
        << QUrl(file(m_root + "/DAT/Interfaz/MENU/menu.html").toString() + "?a=1#b") << true;
    QTest::newRow("dot dot out") << file(m_root + "/DAT/../../other/secret.txt") << false;
    QTest::newRow("encoded dot dot out")
        << QUrl(QStringLiteral("file://") + m_root + "/DAT/%2E%2E/%2E%2E/other/secret.txt")
        << false;
    QTest::newRow("folder with the same prefix") << file(base + "/programa/x.html") << false;
    QTest::newRow("link pointing out") << file(m_root + "/escape/secret.txt") << false;
    QTest::newRow("link from outside pointing in")
        << file(base + "/shortcut/Interfaz/MENU/menu.html") << true;
    QTest::newRow("other local file") << file(QStringLiteral("/etc/hostname")) << false;
    QTest::newRow("file on another host")
        << QUrl(QStringLiteral("file://server") + m_root + "/DAT/Interfaz/MENU/menu.html") << false;
    QTest::newRow("http") << QUrl(QStringLiteral("http://127.0.0.1/")) << false;
    QTest::newRow("https") << QUrl(QStringLiteral("https://example.com/menu.html")) << false;
    QTest::newRow("websocket") << QUrl(QStringLiteral("ws://127.0.0.1:80/")) << false;
    QTest::newRow("qrc") << QUrl(QStringLiteral("qrc:/qtwebchannel/qwebchannel.js")) << false;
    QTest::newRow("data page") << QUrl(QStringLiteral("data:text/html,<b>x</b>")) << false;
    QTest::newRow("empty page") << QUrl(QStringLiteral("about:blank")) << true;
    QTest::newRow("frame source") << QUrl(QStringLiteral("about:srcdoc")) << true;
    QTest::newRow("other about page") << QUrl(QStringLiteral("about:version")) << false;
    QTest::newRow("chrome page") << QUrl(QStringLiteral("chrome://gpu")) << false;
    QTest::newRow("empty") << QUrl() << false;
}

void TestMoviePlayerSandbox::navigation()
{
    QFETCH(QUrl, url);
    QFETCH(bool, allowed);
    const WebEngineSandbox sandbox(m_root);
    QCOMPARE(sandbox.allowsNavigation(url), allowed);
}

void TestMoviePlayerSandbox::resources_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("file inside") << QUrl::fromLocalFile(m_root + "/DAT/Interfaz/MENU/menu.html")
                                 << true;
    QTest::newRow("file outside") << QUrl::fromLocalFile(m_dir.path() + "/other/secret.txt")
                                  << false;
    QTest::newRow("data") << QUrl(QStringLiteral("data:image/png;base64,AAAA")) << true;
    QTest::newRow("blob") << QUrl(QStringLiteral("blob:file:///1234")) << true;
    QTest::newRow("http") << QUrl(QStringLiteral("http://127.0.0.1:8080/x.png")) << false;
}

void TestMoviePlayerSandbox::resources()
{
    QFETCH(QUrl, url);
    QFETCH(bool, allowed);
    const WebEngineSandbox sandbox(m_root);
    QCOMPARE(sandbox.allowsResource(url), allowed);
}

void TestMoviePlayerSandbox::emptyRootAllowsNoFile()
{
    const WebEngineSandbox sandbox{QString()};
    QVERIFY(!sandbox.allowsNavigation(QUrl::fromLocalFile(QStringLiteral("/etc/hostname"))));
    QVERIFY(!sandbox.containsPath(QStringLiteral("/")));
}

QTEST_GUILESS_MAIN(TestMoviePlayerSandbox)
#include "tst_movieplayersandbox.moc"
