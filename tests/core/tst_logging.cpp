#include "core/Logging.h"
#include "core/PersonalData.h"

#include <QTest>

// What reaches the log by default: no debug messages, no e-mail addresses.
class TestLogging final : public QObject
{
    Q_OBJECT

private slots:
    void debugIsOffByDefault();
    void addressesStayOutOfTheLog_data();
    void addressesStayOutOfTheLog();
    void addressesAreMasked_data();
    void addressesAreMasked();
};

void TestLogging::debugIsOffByDefault()
{
    for (const QLoggingCategory* category :
         {&lcCore(), &lcSystem(), &lcTransitions(), &lcMovie(), &lcData(), &lcMail(), &lcVisit(),
          &lcControls(), &lcEngine(), &lcScreens(), &lcApp()}) {
        QVERIFY2(!category->isDebugEnabled(), category->categoryName());
        QVERIFY2(category->isInfoEnabled(), category->categoryName());
    }
}

void TestLogging::addressesStayOutOfTheLog_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    QTest::newRow("server reply")
        << "550 5.1.1 <ana.perez@hospital.example>: Recipient address rejected"
        << "550 5.1.1 <(address)>: Recipient address rejected";
    QTest::newRow("two, with accents and a plus")
        << "de lucía+visitas@médicos.es a info@lab.example."
        << "de (address) a (address)";
    QTest::newRow("nothing personal") << "250 2.0.0 Ok: queued as 0001"
                                      << "250 2.0.0 Ok: queued as 0001";
}

void TestLogging::addressesStayOutOfTheLog()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QCOMPARE(PersonalData::forLog(text, lcMail()), logged);
    // With debug logging on, the log tells everything.
    QLoggingCategory::setFilterRules(QStringLiteral("corvana.mail.debug=true"));
    QCOMPARE(PersonalData::forLog(text, lcMail()), text);
    QLoggingCategory::setFilterRules(QString());
}

void TestLogging::addressesAreMasked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    QTest::newRow("one address") << "ana.perez@hospital.es"
                                 << "a***@h***.es";
    QTest::newRow("server reply")
        << "550 5.1.1 <ana.perez@hospital.example>: Recipient address rejected"
        << "550 5.1.1 <a***@h***.example>: Recipient address rejected";
    QTest::newRow("two, with accents, a subdomain and a full stop")
        << "de lucía+visitas@médicos.es a info@correo.lab.example."
        << "de l***@m***.es a i***@c***.example.";
    QTest::newRow("no domain dot") << "root@localhost"
                                   << "r***@l***";
    QTest::newRow("nothing personal") << "250 2.0.0 Ok: queued as 0001"
                                      << "250 2.0.0 Ok: queued as 0001";
}

void TestLogging::addressesAreMasked()
{
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(PersonalData::masked(text, lcMail()), masked);
    QLoggingCategory::setFilterRules(QStringLiteral("corvana.mail.debug=true"));
    QCOMPARE(PersonalData::masked(text, lcMail()), text);
    QLoggingCategory::setFilterRules(QString());
}

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
