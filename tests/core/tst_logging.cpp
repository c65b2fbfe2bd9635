/*
 * Checks what the log lets through by default. Every listed category must have debug off and info
 * on. PersonalData::forLog replaces each e-mail address with "(address)", and masked keeps the
 * first letters and the last domain label. When debug is on for the category, both return the text
 * unchanged.
 */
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
};

void TestLogging::debugIsOffByDefault()
{
    // Only the categories listed here are checked; a new one is covered only once it is added.
    for (const QLoggingCategory* category :
         {&lcCore(), &lcSystem(), &lcTransitions(), &lcMovie(), &lcData(), &lcPrivacy(), &lcMail(),
          &lcVisit(), &lcControls(), &lcEngine(), &lcScreens(), &lcApp()}) {
        // The category name is the failure message, so the failing category is named.
        QVERIFY2(!category->isDebugEnabled(), category->categoryName());
        QVERIFY2(category->isInfoEnabled(), category->categoryName());
    }
}

// The log hides every address; what an operator reads masks it.
void TestLogging::addressesStayOutOfTheLog_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("masked");
    QTest::newRow("server reply")
        << "550 5.1.1 <ana.perez@hospital.example>: Recipient address rejected"
        << "550 5.1.1 <(address)>: Recipient address rejected"
        << "550 5.1.1 <a***@h***.example>: Recipient address rejected";
    // Accents, '+' and subdomains are part of the address, but a final full stop is not. Masking
    // keeps the local part's first letter, the first domain label's first letter and the last
    // label.
    QTest::newRow("two, with accents, a plus, a subdomain and a full stop")
        << "de lucía+visitas@médicos.es a info@correo.lab.example."
        << "de (address) a (address)"
        << "de l***@m***.es a i***@c***.example.";
    // With no dot in the domain, only the two first letters survive masking.
    QTest::newRow("no dot in the domain") << "root@localhost"
                                          << "(address)"
                                          << "r***@l***";
    QTest::newRow("nothing personal") << "250 2.0.0 Ok: queued as 0001"
                                      << "250 2.0.0 Ok: queued as 0001"
                                      << "250 2.0.0 Ok: queued as 0001";
}

void TestLogging::addressesStayOutOfTheLog()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QFETCH(QString, masked);
    QCOMPARE(PersonalData::forLog(text, lcMail()), logged);
    QCOMPARE(PersonalData::masked(text, lcMail()), masked);
    // With debug logging on, the log tells everything.
    QLoggingCategory::setFilterRules(QStringLiteral("corvana.mail.debug=true"));
    QCOMPARE(PersonalData::forLog(text, lcMail()), text);
    QCOMPARE(PersonalData::masked(text, lcMail()), text);
    // Clearing the rules turns debug off again before the next row.
    QLoggingCategory::setFilterRules(QString());
}

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
