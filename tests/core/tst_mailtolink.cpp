/*
 * Checks that MailtoLink::fromArgument builds a mailto URL only from a single plain address, and
 * gives no value otherwise. Accepted arguments are trimmed and their scheme is written in lower
 * case. Query fields, separators (percent-encoded or not), extra addresses, display names and
 * malformed addresses are all refused.
 */
#include "core/MailtoLink.h"

#include <QTest>

class TestMailtoLink final : public QObject
{
    Q_OBJECT

private slots:
    void fromArgument_data();
    void fromArgument();
};

void TestMailtoLink::fromArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("link"); // empty when refused
    QTest::newRow("address") << "ana@clinica.es"
                             << "mailto:ana@clinica.es";
    // An upper-case scheme is accepted and written in lower case.
    QTest::newRow("with the scheme") << "MAILTO:ana.gil@clinica.example.es"
                                     << "mailto:ana.gil@clinica.example.es";
    QTest::newRow("blanks around") << "  ana@clinica.es "
                                   << "mailto:ana@clinica.es";
    // A subject could carry what a movie read: nothing after the address.
    QTest::newRow("subject refused") << "ana@clinica.es?subject=M%C3%A1s%20informaci%C3%B3n"
                                     << "";
    QTest::newRow("subject with plain blanks refused") << "ana@clinica.es?Subject=Hola y adiós"
                                                       << "";
    QTest::newRow("copies, body and attachment refused")
        << "ana@clinica.es?cc=espia@fuera.example&bcc=otro@fuera.example&subject=Hola&body=x&"
           "attach=/home/corvana/DAT/CONF.INI"
        << "";
    QTest::newRow("a password as the subject")
        << "mailto:espia@fuera.example?subject=Password%3Dsecreto"
        << "";
    // Even an empty query makes the argument refused.
    QTest::newRow("only a question mark") << "ana@clinica.es?"
                                          << "";
    // The encoded '?' and ',' are refused too, not decoded into a query or a second address.
    QTest::newRow("encoded question mark") << "ana@clinica.es%3Fsubject=x"
                                           << "";
    QTest::newRow("two addresses") << "ana@clinica.es,espia@fuera.example"
                                   << "";
    QTest::newRow("encoded comma") << "ana@clinica.es%2Cespia@fuera.example"
                                   << "";
    QTest::newRow("fields after an ampersand") << "ana@clinica.es&cc=espia@fuera.example"
                                               << "";
    QTest::newRow("display name") << "Ana <ana@clinica.es>"
                                  << "";
    QTest::newRow("no domain") << "ana@"
                               << "";
    // A domain without a dot is refused.
    QTest::newRow("no dot in the domain") << "ana@localhost"
                                          << "";
    QTest::newRow("no address") << "?subject=Hola"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("undefined") << "undefined"
                               << "";
    // The argument ends in an address-like "@x.es", yet the other scheme in front refuses it.
    QTest::newRow("another scheme") << "javascript:alert(1)//@x.es"
                                    << "";
    // Two dots in a row in the local part are refused.
    QTest::newRow("two dots") << "ana..gil@clinica.es"
                              << "";
}

void TestMailtoLink::fromArgument()
{
    QFETCH(QString, argument);
    QFETCH(QString, link);
    const std::optional<QUrl> url = MailtoLink::fromArgument(argument);
    // No value becomes an empty string. FullyEncoded shows any percent-encoding in the result.
    QCOMPARE(url ? url->toString(QUrl::FullyEncoded) : QString(), link);
}

QTEST_GUILESS_MAIN(TestMailtoLink)
#include "tst_mailtolink.moc"
