#include "system/MailtoOpener.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QList>
#include <QTest>
#include <QUrl>

// Stands for the desktop's mail program: counts the links it is asked to open.
class MailProgram final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
    g_previous(type, context, message);
}

} // namespace

class TestMailtoOpener final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void oneAddressOpens();
    void anythingElseIsRefused_data();
    void anythingElseIsRefused();
    void aFloodOpensOne();
    void kioskOpensNothing();

private:
    MailProgram m_mail;
};

void TestMailtoOpener::initTestCase()
{
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_mail, "open");
    g_previous = qInstallMessageHandler(keepWarnings);
}

void TestMailtoOpener::init()
{
    m_mail.opened.clear();
    g_warnings.clear();
}

void TestMailtoOpener::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    qInstallMessageHandler(g_previous);
}

void TestMailtoOpener::oneAddressOpens()
{
    MailtoOpener opener;
    QVERIFY(opener.open(QStringLiteral("ana@clinica.es")));
    QCOMPARE(m_mail.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:ana@clinica.es"))});
}

void TestMailtoOpener::anythingElseIsRefused_data()
{
    QTest::addColumn<QString>("argument");
    // What a movie read, sent out as the subject of a mail ready to send.
    QTest::newRow("subject") << "espia@fuera.example?subject=Password%3Dsecreto";
    QTest::newRow("body") << "espia@fuera.example?body=secreto";
    QTest::newRow("two addresses") << "ana@clinica.es,espia@fuera.example";
    QTest::newRow("not an address") << "undefined";
}

void TestMailtoOpener::anythingElseIsRefused()
{
    QFETCH(QString, argument);
    MailtoOpener opener;
    QVERIFY(!opener.open(argument));
    QVERIFY(m_mail.opened.isEmpty());
    QCOMPARE(g_warnings.size(), 1);
}

void TestMailtoOpener::aFloodOpensOne()
{
    MailtoOpener opener;
    for (int i = 0; i < 300; ++i)
        opener.open(QStringLiteral("ana@clinica.es"));
    QCOMPARE(m_mail.opened.size(), 1);
    // The flood is said once.
    QCOMPARE(g_warnings.size(), 1);
}

void TestMailtoOpener::kioskOpensNothing()
{
    MailtoOpener opener(true);
    for (int i = 0; i < 5; ++i)
        QVERIFY(!opener.open(QStringLiteral("ana@clinica.es")));
    QVERIFY(m_mail.opened.isEmpty());
    QCOMPARE(g_warnings.size(), 1);
    QVERIFY(g_warnings.first().contains(QStringLiteral("kiosk")));
}

QTEST_MAIN(TestMailtoOpener)
#include "tst_mailtoopener.moc"
