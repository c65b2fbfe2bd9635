/*
 * Tests the SMTP client against three local test servers started once per run: a plain one, one
 * offering STARTTLS and one speaking TLS from the first byte. Each test takes shared settings and
 * a sample message from two helpers and drives the client through connectToHost and send. It then
 * checks what the server recorded: JSON objects holding the envelope, parsed headers, body,
 * attachments and TLS flag, plus per-server counters and the raw bytes on the wire. Counters are
 * compared against a snapshot taken at the start of each test. Failures arrive as CorvanaError
 * exceptions whose messages are matched against regular expressions.
 */
#include "core/CorvanaError.h"
#include "mail/MimeBuilder.h"
#include "mail/SmtpClient.h"

#include "support/smtp_fixture.h"
#include "support/stored_message.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// Registers the enum with the meta-type system so that QTest::addColumn<SmtpTls> and QFETCH in the
// tls rows can store and return it.
Q_DECLARE_METATYPE(SmtpTls)

namespace {

using StoredMessage::addresses;
using StoredMessage::header;
using StoredMessage::strings;

// Returns true for any CR not directly followed by LF, or any LF not directly preceded by CR. For
// example, "a\r\nb" gives false, "a\nb" gives true at index 1, and a final "\r" gives true because
// nothing follows it. Empty input gives false.
bool hasBareCrOrLf(const QByteArray& data)
{
    // Each byte is checked against its neighbour, so a CRLF pair passes both tests: the CR sees
    // the LF after it, and the LF sees the CR before it.
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' && (i + 1 >= data.size() || data[i + 1] != '\n'))
            return true;
        if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r'))
            return true;
    }
    return false;
}

} // namespace

class TestSmtpClient final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void twoMailsShareOneLogin();
    void envelopeAndHeaders();
    void bodyAndSubjectEncodings_data();
    void bodyAndSubjectEncodings();
    void attachmentsArriveByteForByte();
    void failures_data();
    void failures();
    void noLoginWithoutUserName();
    void tls_data();
    void tls();

private:
    SmtpSettings settings() const;
    MailMessage sampleMail() const;

    // Holds the generated certificates and attachment files, and is removed together with the test
    // object.
    QTemporaryDir m_files;
    SmtpTestServer m_server;
    // Offers STARTTLS with m_cert, while m_implicitServer uses the same certificate for TLS from
    // connect; m_server has no TLS at all.
    SmtpTestServer m_starttlsServer;
    SmtpTestServer m_implicitServer;
    QString m_cert;
    // An unrelated certificate which, given as the CA file, makes the servers' certificate
    // unverifiable.
    QString m_otherCert;
};

void TestSmtpClient::initTestCase()
{
    // Silences the client's debug output so it does not flood the test log.
    QLoggingCategory::setFilterRules(QStringLiteral("corvana.mail.debug=false"));
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QString key;
    QVERIFY(SmtpTestServer::makeCertificate(m_files.path(), &m_cert, &key));
    QString otherKey;
    // The second certificate pair goes into its own subdirectory, apart from the first.
    QVERIFY(QDir().mkpath(m_files.filePath(QStringLiteral("other"))));
    QVERIFY(SmtpTestServer::makeCertificate(m_files.filePath(QStringLiteral("other")), &m_otherCert,
                                            &otherKey));
    SmtpTestServer::Options tls;
    tls.starttlsCert = m_cert;
    tls.starttlsKey = key;
    // Only m_cert and its key are handed to the servers; m_otherCert exists only to act as a wrong
    // CA in the tls rows.
    QVERIFY2(m_starttlsServer.start(tls), qPrintable(m_starttlsServer.error()));
    SmtpTestServer::Options implicit;
    implicit.implicitCert = m_cert;
    implicit.implicitKey = key;
    QVERIFY2(m_implicitServer.start(implicit), qPrintable(m_implicitServer.error()));
}

// Runs before every test function and every data row, so each row starts from each server's reset
// state.
void TestSmtpClient::init()
{
    m_server.reset();
    m_starttlsServer.reset();
    m_implicitServer.reset();
}

// Points at the plain server with TLS off. Because a user name is set, a login happens by default;
// individual tests override the port, TLS mode, user name, password or timeout.
SmtpSettings TestSmtpClient::settings() const
{
    SmtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = m_server.port();
    s.tls = SmtpTls::Never;
    s.userName = QStringLiteral("corvana");
    s.password = QStringLiteral("s3creto");
    s.mailAgent = QStringLiteral("Corvana 1.0");
    return s;
}

// Sender and From differ in both address and domain, one To entry has no display name, and the Cc
// name contains quotes. The body lines start and end with an empty string, which comes back as
// "\nHola\n\n".
MailMessage TestSmtpClient::sampleMail() const
{
    MailMessage m;
    m.sender = {QStringLiteral("Ana Pérez Gil"), QStringLiteral("ana@medicos.example")};
    m.from = {QStringLiteral("Ana Pérez Gil"), QStringLiteral("envios@laboratorio.example")};
    m.replyTo = QStringLiteral("ana@medicos.example");
    m.to = {{QStringLiteral("Información Médica"), QStringLiteral("info@laboratorio.example")},
            {QString(), QStringLiteral("copia@laboratorio.example")}};
    m.cc = {{QStringLiteral("Luis \"Delegado\" Ruiz"), QStringLiteral("luis@laboratorio.example")}};
    m.subject = QStringLiteral("ref biblio");
    m.body = {QString(), QStringLiteral("Hola"), QString()};
    return m;
}

void TestSmtpClient::twoMailsShareOneLogin()
{
    // Counts are read before the client exists, so the checks do not depend on what earlier tests
    // did to the shared server.
    const int connections = m_server.counter("connections");
    const int logins = m_server.counter("logins");
    {
        SmtpClient client(settings());
        client.connectToHost();
        // The login happens inside connectToHost, before any message is sent.
        QCOMPARE(m_server.counter("logins"), logins + 1);
        client.send(sampleMail());
        client.send(sampleMail());
        client.disconnectFromHost();
    }
    // Checked after the scope closes, so the client is gone and both sends must have reused the
    // one connection.
    QCOMPARE(m_server.counter("connections"), connections + 1);
    QCOMPARE(m_server.counter("logins"), logins + 1);
    const QList<QJsonObject> messages = m_server.messages();
    QCOMPARE(messages.size(), 2);
    // Equal session values show that both messages went through the same SMTP session.
    QCOMPARE(messages[0].value(QLatin1String("session")),
             messages[1].value(QLatin1String("session")));
    QVERIFY(messages[0].value(QLatin1String("authenticated")).toBool());
}

void TestSmtpClient::envelopeAndHeaders()
{
    MailMessage mail = sampleMail();
    // The same address twice is one envelope recipient.
    mail.cc.append({QStringLiteral("Otra"), QStringLiteral("INFO@laboratorio.example")});
    SmtpClient client(settings());
    client.connectToHost();
    client.send(mail);

    const QList<QJsonObject> messages = m_server.messages();
    QCOMPARE(messages.size(), 1);
    const QJsonObject& m = messages[0];
    // The envelope sender is the From address, not the Sender address.
    QCOMPARE(m.value(QLatin1String("mail_from")).toString(),
             QStringLiteral("envios@laboratorio.example"));
    // To entries come first, then Cc. The added INFO@ address differs only in case from the first
    // To address and is dropped from the envelope, leaving three recipients.
    QCOMPARE(strings(m.value(QLatin1String("rcpt_tos"))),
             (QStringList{QStringLiteral("info@laboratorio.example"),
                          QStringLiteral("copia@laboratorio.example"),
                          QStringLiteral("luis@laboratorio.example")}));
    QCOMPARE(addresses(m, "from"),
             (QList<QStringList>{
                 {QStringLiteral("Ana Pérez Gil"), QStringLiteral("envios@laboratorio.example")}}));
    QCOMPARE(addresses(m, "sender"), (QList<QStringList>{{QStringLiteral("Ana Pérez Gil"),
                                                          QStringLiteral("ana@medicos.example")}}));
    // replyTo was given as a bare address, so the parsed header has an empty display name.
    QCOMPARE(addresses(m, "reply-to"),
             (QList<QStringList>{{QString(), QStringLiteral("ana@medicos.example")}}));
    QCOMPARE(addresses(m, "to"),
             (QList<QStringList>{
                 {QStringLiteral("Información Médica"), QStringLiteral("info@laboratorio.example")},
                 {QString(), QStringLiteral("copia@laboratorio.example")}}));
    // Unlike the envelope, the Cc header keeps the duplicate exactly as given, case included.
    QCOMPARE(
        addresses(m, "cc"),
        (QList<QStringList>{
            {QStringLiteral("Luis \"Delegado\" Ruiz"), QStringLiteral("luis@laboratorio.example")},
            {QStringLiteral("Otra"), QStringLiteral("INFO@laboratorio.example")}}));
    QCOMPARE(header(m, "x-mailer"), QStringLiteral("Corvana 1.0"));
    QCOMPARE(header(m, "x-priority"), QStringLiteral("3"));
    // The Message-ID domain matches the From address domain, not the Sender domain.
    QVERIFY(QRegularExpression(QStringLiteral("^<[^@<>]+@laboratorio\\.example>$"))
                .match(header(m, "message-id"))
                .hasMatch());
    // Requires the day-name, two-digit day, month-name, year, time and numeric zone form, with no
    // parenthesised zone name after it.
    QVERIFY(QRegularExpression(
                QStringLiteral(
                    "^[A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} [+-]\\d{4}$"))
                .match(header(m, "date"))
                .hasMatch());
    // The server-side parser reported no malformed parts.
    QVERIFY(m.value(QLatin1String("defects")).toArray().isEmpty());
}

// Each expected body uses LF only, with a line break after every body entry. For "closing blanks
// kept", ["", "Solicito recibir: ", "- a  ", ""] gives "\n" + "Solicito recibir: \n" + "- a  \n" +
// "\n", so trailing spaces survive.
void TestSmtpClient::bodyAndSubjectEncodings_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QStringList>("body");
    QTest::addColumn<QString>("expectedBody");

    // Each repeat is 20 characters, 240 in all, and several are non-ASCII.
    const QString longLine = QString(QStringLiteral("Ñandú bibliográfico ")).repeated(12);
    QTest::newRow("closing blanks kept")
        << "ref biblio"
        << QStringList{QString(), QStringLiteral("Solicito recibir: "), QStringLiteral("- a  "),
                       QString()}
        << "\nSolicito recibir: \n- a  \n\n";
    // A lone CR inside an entry starts a new line, so "\rAna..." produces an empty line after
    // "saludo,".
    QTest::newRow("carriage return breaks the line")
        << "ref biblio" << QStringList{QStringLiteral("saludo,"), QStringLiteral("\rAna Pérez Gil")}
        << "saludo,\n\nAna Pérez Gil\n";
    // LF, CRLF and a final lone CR each count as one break, and the entry's own end adds the last
    // "\n", giving "a\nb\nc\n\n".
    QTest::newRow("bare line feeds and CRLF")
        << "s" << QStringList{QStringLiteral("a\nb\r\nc\r")} << "a\nb\nc\n\n";
    // Lines starting with dots must come back unchanged, since on the wire a line holding only "."
    // would otherwise end the SMTP data.
    QTest::newRow("leading dots") << "s" << QStringList{QStringLiteral("."), QStringLiteral(".. x")}
                                  << ".\n.. x\n";
    // 75 letters plus a blank put a trailing space right where a long line would be wrapped; the
    // space must survive.
    QTest::newRow("blank at a soft break") << "s" << QStringList{QString(75, u'a') + u' '}
                                           << QString(75, u'a') + QStringLiteral(" \n");
    // Places a dot near where a wrapped line would begin; it must not be lost.
    QTest::newRow("dot after a soft break")
        << "s" << QStringList{QString(75, u'b') + QStringLiteral(".z")}
        << QString(75, u'b') + QStringLiteral(".z\n");
    // A line of 100 equals signs is longer than one wire line and must still arrive exactly.
    QTest::newRow("equals signs") << "s" << QStringList{QString(100, u'=')}
                                  << QString(100, u'=') + u'\n';
    QTest::newRow("long accented line") << "s" << QStringList{longLine} << longLine + u'\n';
    // A subject with non-ASCII letters and the euro sign must be decoded back exactly by the
    // server.
    QTest::newRow("non-ASCII subject") << "Petición de referencias bibliográficas ñ €"
                                       << QStringList{QStringLiteral("x")} << "x\n";
    // About 151 characters of accented text, which is longer than one header line.
    QTest::newRow("long non-ASCII subject")
        << QString(QStringLiteral("Información médica ")).repeated(8).trimmed()
        << QStringList{QStringLiteral("x")} << "x\n";
    // 143 plain characters, which must be folded and still read back as one subject.
    QTest::newRow("long ASCII subject")
        << QString(QStringLiteral("referencias ")).repeated(12).trimmed()
        << QStringList{QStringLiteral("x")} << "x\n";
    // A CRLF in the subject must not produce a separate Bcc header.
    QTest::newRow("header injection in subject")
        << "a\r\nBcc: intruso@example.com" << QStringList{QStringLiteral("x")} << "x\n";
}

void TestSmtpClient::bodyAndSubjectEncodings()
{
    QFETCH(QString, subject);
    QFETCH(QStringList, body);
    QFETCH(QString, expectedBody);

    MailMessage mail = sampleMail();
    mail.subject = subject;
    mail.body = body;
    SmtpClient client(settings());
    client.connectToHost();
    client.send(mail);

    const QList<QJsonObject> messages = m_server.messages();
    QCOMPARE(messages.size(), 1);
    const QJsonObject& m = messages[0];
    QCOMPARE(m.value(QLatin1String("body")).toString(), expectedBody);
    // The body charset is compared case-insensitively, so "UTF-8" and "utf-8" both pass.
    QCOMPARE(m.value(QLatin1String("body_charset")).toString().toLower(), QStringLiteral("utf-8"));
    QString expectedSubject = subject;
    // Each CR and each LF becomes one space, so the injection row expects "a  Bcc: ..." with two
    // spaces.
    expectedSubject.replace(QRegularExpression(QStringLiteral("[\r\n]")), QStringLiteral(" "));
    QCOMPARE(header(m, "subject"), expectedSubject);
    QVERIFY(!m.value(QLatin1String("headers")).toObject().contains(QLatin1String("bcc")));
    QVERIFY(m.value(QLatin1String("defects")).toArray().isEmpty());

    // On the wire: 7-bit, CRLF only, no line longer than 78 characters.
    const QByteArray raw = m_server.rawMessage(0);
    QVERIFY(!hasBareCrOrLf(raw));
    // Splitting on LF leaves each piece with its CR, so 79 bytes means 78 characters plus the CR.
    for (const QByteArray& line : raw.split('\n')) {
        QVERIFY2(line.size() <= 79, line.constData());
        // Every byte must be 7-bit, including those coming from non-ASCII subjects and bodies.
        for (const char c : line)
            QVERIFY(static_cast<uchar>(c) < 0x80);
    }
}

void TestSmtpClient::attachmentsArriveByteForByte()
{
    QByteArray binary;
    // Because 7 and 256 share no factor and the loop runs past 256, every byte value from 0 to 255
    // occurs.
    for (int i = 0; i < 5000; ++i)
        binary.append(static_cast<char>((i * 7) % 256));
    // Adds an SMTP end-of-data sequence and bare line ends inside the payload; these must reach
    // the server unchanged.
    binary.append("\r\n.\r\n\n\r");
    const QString pdf = m_files.filePath(QStringLiteral("monoVerolax.pdf"));
    // A non-ASCII file name with an upper-case extension is still expected to be typed
    // application/pdf.
    const QString other = m_files.filePath(QStringLiteral("ficha técnica.PDF"));
    for (const QString& path : {pdf, other}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(path == pdf ? binary : QByteArray("%PDF-1.4\n%\xE2\xE3\n"));
    }
    MailMessage mail = sampleMail();
    // The same file attached twice stays two separate attachments, in the given order.
    mail.attachments = {MimeBuilder::attachmentFromFile(pdf),
                        MimeBuilder::attachmentFromFile(other),
                        MimeBuilder::attachmentFromFile(pdf)};
    SmtpClient client(settings());
    client.connectToHost();
    client.send(mail);

    const QList<QJsonObject> messages = m_server.messages();
    QCOMPARE(messages.size(), 1);
    const QJsonObject& m = messages[0];
    QCOMPARE(m.value(QLatin1String("content_type")).toString(), QStringLiteral("multipart/mixed"));
    // The text part is unchanged by the attachments and is the same as the sample body.
    QCOMPARE(m.value(QLatin1String("body")).toString(), QStringLiteral("\nHola\n\n"));
    const QJsonArray attachments = m.value(QLatin1String("attachments")).toArray();
    QCOMPARE(attachments.size(), 3);
    const QStringList names{QStringLiteral("monoVerolax.pdf"), QStringLiteral("ficha técnica.PDF"),
                            QStringLiteral("monoVerolax.pdf")};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject a = attachments[i].toObject();
        QCOMPARE(a.value(QLatin1String("filename")).toString(), names[i]);
        QCOMPARE(a.value(QLatin1String("content_type")).toString(),
                 QStringLiteral("application/pdf"));
        QCOMPARE(a.value(QLatin1String("transfer_encoding")).toString(), QStringLiteral("base64"));
        const QByteArray data =
            QByteArray::fromBase64(a.value(QLatin1String("data")).toString().toLatin1());
        // Only index 1 is the small second file; entries 0 and 2 must match the full binary
        // payload.
        QCOMPARE(data, i == 1 ? QByteArray("%PDF-1.4\n%\xE2\xE3\n") : binary);
    }
    // The raw message has no bare CR or LF even though the payload contains them, which the base64
    // encoding accounts for.
    QVERIFY(!hasBareCrOrLf(m_server.rawMessage(0)));

    // A missing file throws while the attachment is being built, before any connection is made.
    QVERIFY_THROWS_EXCEPTION(CorvanaError, MimeBuilder::attachmentFromFile(
                                               m_files.filePath(QStringLiteral("missing.pdf"))));
}

void TestSmtpClient::failures_data()
{
    // An empty host keeps the settings host except in the "no host" row, and "closed" stands for a
    // port with no listener. The control column is JSON handed to the server, and failsOnConnect
    // tells whether connectToHost itself must already throw.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("failsOnConnect");
    QTest::addColumn<QString>("expected"); // a pattern of the message

    QTest::newRow("no host") << ""
                             << "s3creto"
                             << "{}" << true << "servidor de correo";
    QTest::newRow("unknown host") << "nohay.invalid"
                                  << "s3creto"
                                  << "{}" << true
                                  << "No se pudo conectar con el servidor de correo nohay.invalid";
    QTest::newRow("refused connection")
        << "closed"
        << "s3creto"
        << "{}" << true << "No se pudo conectar con el servidor de correo 127.0.0.1";
    QTest::newRow("wrong password")
        << ""
        << "mala"
        << "{}" << true << "no aceptó el usuario o la contraseña\\. 535 .*credentials invalid";
    QTest::newRow("login refused")
        << ""
        << "s3creto"
        << R"({"reject_login": true})" << true << "no aceptó el usuario o la contraseña\\. 535";
    // Only this row fails on a recipient, and it is also the only row where recipientRefused must
    // be true.
    QTest::newRow("recipient refused")
        << ""
        << "s3creto"
        << R"({"reject_rcpt": ["copia@laboratorio.example"]})" << false
        << "rechazó la dirección de un destinatario\\. 550 5\\.1\\.1 "
           "<copia@laboratorio\\.example>: "
           "Recipient address rejected";
    QTest::newRow("dropped after data")
        << ""
        << "s3creto"
        << R"({"drop_after_data": true})" << false << "El servidor de correo 127\\.0\\.0\\.1 ";
    // The control delay, combined with the 1000 ms response timeout set in failures, is expected
    // to produce the timeout message.
    QTest::newRow("slow server") << ""
                                 << "s3creto"
                                 << R"({"delay": 3})" << false << "no respondió a tiempo";
}

void TestSmtpClient::failures()
{
    QFETCH(QString, host);
    QFETCH(QString, password);
    QFETCH(QString, control);
    QFETCH(bool, failsOnConnect);
    QFETCH(QString, expected);

    // Each row sends its own control object; "{}" gives no special behaviour.
    m_server.setControl(QJsonDocument::fromJson(control.toUtf8()).object());
    SmtpSettings s = settings();
    s.password = password;
    // The short timeout keeps the slow-server row brief.
    s.responseTimeoutMs = 1000;
    // Listens on a free local port and closes it again, so connecting there is refused while the
    // host stays 127.0.0.1.
    if (host == QLatin1String("closed")) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        s.port = closed.serverPort();
        closed.close();
    } else if (!host.isEmpty() || QTest::currentDataTag() == QByteArray("no host")) {
        s.host = host;
    }

    SmtpClient client(s);
    QString message;
    try {
        client.connectToHost();
        // Reaching this line in a row that expects a failure on connect fails the test.
        QVERIFY(!failsOnConnect);
        client.send(sampleMail());
        // Reached only if no exception was thrown, which every row counts as a failure.
        QFAIL("the mail went out");
    } catch (const CorvanaError& e) {
        message = e.message();
    }
    QVERIFY2(QRegularExpression(expected).match(message).hasMatch(), qPrintable(message));
    QCOMPARE(client.recipientRefused(), QTest::currentDataTag() == QByteArray("recipient refused"));
    // No failure leaves a stored message, not even a refused recipient or a connection dropped
    // after DATA.
    QVERIFY(m_server.messages().isEmpty());
}

// send is called without connectToHost, so it must connect by itself. With an empty user name it
// must neither log in nor attempt a login, and the message arrives unauthenticated.
void TestSmtpClient::noLoginWithoutUserName()
{
    // Successful and failed logins are added together, so any AUTH attempt at all would change the
    // sum.
    const int logins = m_server.counter("logins") + m_server.counter("failed_logins");
    SmtpSettings s = settings();
    s.userName.clear();
    SmtpClient client(s);
    client.send(sampleMail());
    QCOMPARE(m_server.counter("logins") + m_server.counter("failed_logins"), logins);
    QCOMPARE(m_server.messages().size(), 1);
    QVERIFY(!m_server.messages()[0].value(QLatin1String("authenticated")).toBool());
}

// login keeps or clears the user name, trusted picks the correct CA or m_otherCert, and sent and
// encrypted are the expected outcome. refusal is a pattern that must match the error text when
// sending fails.
void TestSmtpClient::tls_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<SmtpTls>("mode");
    QTest::addColumn<bool>("login");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("refusal");

    const QString certificate =
        QStringLiteral("^No se pudo comprobar el certificado del servidor de correo.*TLS=no");
    const QString noStarttls = QStringLiteral(
        "^El servidor de correo 127\\.0\\.0\\.1 no ofrece una conexión cifrada \\(STARTTLS\\)");
    QTest::newRow("STARTTLS offered, trusted")
        << "starttls" << SmtpTls::Try << true << true << true << true << QString();
    QTest::newRow("STARTTLS required, trusted")
        << "starttls" << SmtpTls::Required << true << true << true << true << QString();
    QTest::newRow("untrusted certificate refused")
        << "starttls" << SmtpTls::Try << true << false << false << false << certificate;
    // Although STARTTLS is offered, Never sends in clear.
    QTest::newRow("never tries") << "starttls" << SmtpTls::Never << true << false << true << false
                                 << QString();
    // Try falls back to a plain connection when there is no password to protect.
    QTest::newRow("not offered, tried, no login")
        << "plain" << SmtpTls::Try << false << true << true << false << QString();
    // Try with a login refuses rather than send the password unencrypted.
    QTest::newRow("not offered, tried, login kept back")
        << "plain" << SmtpTls::Try << true << true << false << false
        << noStarttls + QStringLiteral("; la contraseña no se envía sin cifrar.*TLS=no");
    // Required fails even without a login.
    QTest::newRow("not offered, required")
        << "plain" << SmtpTls::Required << false << true << false << false
        << noStarttls + QStringLiteral(", que TLS=si exige.*TLS=no");
    // With Never, the login goes out unencrypted and the mail is sent.
    QTest::newRow("not offered, never tried, login in clear")
        << "plain" << SmtpTls::Never << true << true << true << false << QString();
    QTest::newRow("implicit, trusted")
        << "implicit" << SmtpTls::Implicit << true << true << true << true << QString();
    QTest::newRow("implicit, untrusted")
        << "implicit" << SmtpTls::Implicit << true << false << false << false << certificate;
}

void TestSmtpClient::tls()
{
    QFETCH(QString, server);
    QFETCH(SmtpTls, mode);
    QFETCH(bool, login);
    QFETCH(bool, trusted);
    QFETCH(bool, sent);
    QFETCH(bool, encrypted);
    QFETCH(QString, refusal);

    // Picks the server the row names; "plain" falls through to m_server.
    SmtpTestServer& target = server == QLatin1String("starttls")   ? m_starttlsServer
                             : server == QLatin1String("implicit") ? m_implicitServer
                                                                   : m_server;
    // Snapshot so the final check can prove that no login was tried on a refused connection.
    const int logins = target.counter("logins") + target.counter("failed_logins");
    SmtpSettings s = settings();
    s.port = target.port();
    s.tls = mode;
    if (!login)
        s.userName.clear();
    // Another certificate of ours: the server's is then unknown.
    s.caFile = trusted ? m_cert : m_otherCert;
    SmtpClient client(s);
    try {
        client.connectToHost();
        client.send(sampleMail());
        // In rows expecting refusal, getting here without an exception fails the test.
        QVERIFY(sent);
    } catch (const CorvanaError& e) {
        QVERIFY2(!sent, qPrintable(e.message()));
        // Each refusal says what to do about it.
        QVERIFY2(QRegularExpression(refusal).match(e.message()).hasMatch(),
                 qPrintable(e.message()));
    }
    const QList<QJsonObject> messages = target.messages();
    // A refused connection leaves nothing stored on the server.
    QCOMPARE(messages.size(), sent ? 1 : 0);
    if (sent)
        QCOMPARE(messages[0].value(QLatin1String("tls")).toBool(), encrypted);
    // Without TLS the password never reaches a server that asked for nothing else.
    if (!sent)
        QCOMPARE(target.counter("logins") + target.counter("failed_logins"), logins);
}

// Runs the tests with a non-GUI application object. The moc include that follows is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSmtpClient)
#include "tst_smtpclient.moc"
