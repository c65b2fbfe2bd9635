/*
 * Drives RequestDispatcher against an in-memory DispatchSource and a local SMTP test server that
 * records each message as a JSON object. Each test starts with a fresh CONF.INI and two PDFs in a
 * temporary program folder. It then fills MemorySource with physicians and orders and runs the
 * dispatcher, mostly through dispatch(). Finally it checks what the server received, which orders
 * were marked and with what date, and what the dispatcher listed as skipped, missing or held.
 * References go in one mail to the company's addresses on the physician's behalf. Documents go in
 * another mail to the physician, with the PDFs attached and a privacy footer.
 */
#include "core/CorvanaError.h"
#include "mail/DispatchSource.h"
#include "mail/MailConfig.h"
#include "mail/RequestDispatcher.h"

#include "support/smtp_fixture.h"
#include "support/stored_message.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The physicians and orders as the database would hold them.
class MemorySource final : public DispatchSource
{
public:
    // One order row: enviado and fecha are what MarkSent sets.
    struct Order
    {
        qint64 id;
        int physician;
        QString pedido;
        bool enviado;
        QDateTime fecha;
    };

    int addPhysician(const QString& nombre, const QString& email)
    {
        PhysicianRequest p;
        p.nombre = nombre;
        p.apellido1 = QStringLiteral("Pérez");
        p.apellido2 = QStringLiteral("Gil");
        p.email = email;
        p.especialidad = QStringLiteral("Cardiología");
        physicians.append(p);
        return physicians.size() - 1;
    }

    qint64 addOrder(int physician, const QString& pedido, const QDateTime& sentOn = {})
    {
        // Ids are 100, 101, … in insertion order; an order given a valid sentOn starts out as
        // sent, with that date.
        orders.append({orders.size() + 100, physician, pedido, sentOn.isValid(), sentOn});
        return orders.last().id;
    }

    const Order& order(qint64 id) const
    {
        for (const Order& o : orders) {
            if (o.id == id)
                return o;
        }
        // qFatal ends the test run on an unknown id.
        qFatal("no such order");
    }

    int PhysicianCount() override { return physicians.size(); }

    // Every call is logged in selected. While heldVisits for the index is positive, one visit is
    // used up and nullopt is returned, as if another dispatcher held the physician; with 2, the
    // first two visits are refused.
    std::optional<PhysicianRequest> SelectPhysician(int index) override
    {
        selected.append(index);
        if (heldVisits.value(index) > 0) {
            --heldVisits[index];
            return std::nullopt;
        }
        PhysicianRequest p = physicians.at(index);
        for (const Order& o : orders) {
            if (o.physician == index)
                p.orders.append({o.id, o.pedido, o.enviado});
        }
        return p;
    }

    QString PhysicianEmail(int index) override { return physicians.at(index).email; }

    // Calls are counted from 0, and only the call whose count equals loseClaimOn reports a lost
    // claim; the default -1 never matches.
    bool ConfirmClaim() override { return confirmed++ != loseClaimOn; }

    void MarkSent(const QList<qint64>& orderIds, const QDateTime& when) override
    {
        // The failure is thrown before any order is touched, so a failed mark marks nothing.
        if (failMarking)
            throw CorvanaError(QStringLiteral("No se pudo guardar el pedido."));
        for (Order& o : orders) {
            if (orderIds.contains(o.id)) {
                o.enviado = true;
                o.fecha = when;
            }
        }
    }

    QList<PhysicianRequest> physicians;
    QList<Order> orders;
    // The indexes passed to SelectPhysician in call order, used to see where a walk stopped and
    // what it revisited.
    QList<int> selected;
    bool failMarking = false;
    QHash<int, int> heldVisits; // index -> visits on which another dispatcher holds him
    int confirmed = 0;
    int loseClaimOn = -1; // the confirmation (from 0) that finds the claim lost
};

// Reference2 is padded with spaces to show that the body trims them; the bold-marked titles name
// the two documents.
const QString Reference1 = QStringLiteral("Smith J. Lancet 2001;357:1-5");
const QString Reference2 = QStringLiteral("  García L. Rev Esp Cardiol 2004;57:2 ");
const QString Monograph = QStringLiteral("**MonoGrafía de Verolax**");
const QString DataSheet = QStringLiteral("**Ficha técnica de Verolax**");

using StoredMessage::addresses;
using StoredMessage::header;
using StoredMessage::strings;

// The body ends with a line break, so the last split piece is empty and dropped.
QStringList bodyLines(const QJsonObject& message)
{
    QStringList lines = message.value(QLatin1String("body")).toString().split(u'\n');
    lines.removeLast(); // after the final line break
    return lines;
}

// The server stores attachment data as base64; decoding it allows a byte-for-byte comparison with
// the PDFs written in init.
QByteArray attachment(const QJsonObject& message, int index)
{
    return QByteArray::fromBase64(message.value(QLatin1String("attachments"))
                                      .toArray()
                                      .at(index)
                                      .toObject()
                                      .value(QLatin1String("data"))
                                      .toString()
                                      .toLatin1());
}

} // namespace

class TestRequestDispatcher final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void twoPendingReferencesAndOneSent();
    void monographOnly();
    void bothDocumentsInOrderOfTheirOrders_data();
    void bothDocumentsInOrderOfTheirOrders();
    void missingPdfStaysPending();
    void noPhysicians();
    void nothingPendingNeedsNoConnection();
    void mailSectionHoldingOnlyHost();
    void faults_data();
    void faults();
    void refusedAddressSkipsThePhysician();
    void failedMarkingStopsTheWalk();
    void heldPhysicianTriedAgainAtTheEnd_data();
    void heldPhysicianTriedAgainAtTheEnd();
    void lostClaimStopsHisMails();

private:
    void writeIni(const QByteArray& host = "127.0.0.1", const QByteArray& password = "s3creto");
    QString programFolder() const { return m_program.path() + u'/'; }
    QString iniPath() const { return m_program.filePath(QStringLiteral("DAT/CONF.INI")); }
    // Runs the dispatcher to its end; the failure's text, or empty.
    // The walk's error, and what it skipped and found missing.
    QString dispatch(MemorySource& source, QStringList* skipped = nullptr,
                     QStringList* missing = nullptr, QStringList* held = nullptr);

    SmtpTestServer m_server;
    QTemporaryDir m_program;
    QByteArray m_mono;
    QByteArray m_ficha;
};

void TestRequestDispatcher::initTestCase()
{
    // Debug output from the mail category is turned off so that test logs stay short.
    QLoggingCategory::setFilterRules(QStringLiteral("corvana.mail.debug=false"));
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY(QDir(m_program.path()).mkpath(QStringLiteral("DAT")));
    // Binary PDF bodies: only a PDF is attached.
    m_mono = "%PDF-1.4\n";
    m_ficha = "%PDF-1.4\n";
    for (int i = 0; i < 3000; ++i) {
        m_mono.append(static_cast<char>(i % 251));
        m_ficha.append(static_cast<char>(255 - i % 253));
    }
}

void TestRequestDispatcher::init()
{
    // Each test starts with a reset server, a rewritten ini and both PDFs. This restores a file
    // that a previous test removed, and the sheet's upper-case .PDF extension must still be found.
    m_server.reset();
    writeIni();
    for (const auto& [name, bytes] :
         {std::pair{"DAT/monoVerolax.pdf", &m_mono}, std::pair{"DAT/fichaVerolax.PDF", &m_ficha}}) {
        QFile file(m_program.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(*bytes);
    }
}

void TestRequestDispatcher::writeIni(const QByteArray& host, const QByteArray& password)
{
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The addresses and names written here are the ones the header checks expect; TLS is off for
    // the plain test server, and the port is the one it listens on.
    file.write("[MAIL]\r\nHOST=" + host + "\r\nPORT=" + QByteArray::number(m_server.port()) +
               "\r\nTLS=no\r\nUsername=corvana\r\nPassword=" + password +
               "\r\nMailAgent=Corvana\r\n"
               "HostEMail=envios@laboratorio.example\r\n"
               "InfoNombre=Información Médica\r\nInfoEMail=info@laboratorio.example\r\n"
               "CCNombre=Archivo\r\nCCEMail=archivo@laboratorio.example\r\n"
               "Asunto=Solicitud de referencias\r\n"
               "[GENERAL]\r\nDelegadoNombre=Luis Ruiz\r\n"
               "DelegadoEMail=luis@laboratorio.example\r\n"
               "Responsable=Laboratorio Ejemplo, S.A.\r\n"
               "PrivacidadEMail=privacidad@laboratorio.example\r\n"
               "[PRIVACIDAD]\r\nConservacion=365\r\n");
}

QString TestRequestDispatcher::dispatch(MemorySource& source, QStringList* skipped,
                                        QStringList* missing, QStringList* held)
{
    // run() executes the whole walk on the calling thread; a thrown CorvanaError becomes the
    // returned text.
    RequestDispatcher dispatcher(source, iniPath(), programFolder());
    // A short response timeout, which the slow-server row's delay of 3 exceeds.
    dispatcher.setResponseTimeout(1000);
    QSignalSpy progress(&dispatcher, &RequestDispatcher::progress);
    QString error;
    try {
        dispatcher.run();
    } catch (const CorvanaError& e) {
        error = e.message();
    }
    if (skipped)
        *skipped = dispatcher.skippedPhysicians();
    if (missing)
        *missing = dispatcher.missingDocuments();
    if (held)
        *held = dispatcher.heldPhysicians();
    // Progress counts physician k of n up to where the walk ended.
    for (int i = 0; i < progress.size(); ++i) {
        if (progress.at(i).at(0).toInt() != i + 1 ||
            progress.at(i).at(1).toInt() != source.physicians.size())
            return QStringLiteral("wrong progress");
    }
    return error;
}

void TestRequestDispatcher::twoPendingReferencesAndOneSent()
{
    MemorySource source;
    const int ana =
        source.addPhysician(QStringLiteral("Ana"), QStringLiteral("ana@medicos.example"));
    // An order already sent on an earlier date, which must stay out of the mail and keep that
    // date.
    const QDateTime earlier(QDate(2020, 3, 4), QTime(10, 0));
    const qint64 first = source.addOrder(ana, Reference1);
    const qint64 sent = source.addOrder(ana, QStringLiteral("Enviada antes"), earlier);
    const qint64 second = source.addOrder(ana, Reference2);
    const QDateTime before = QDateTime::currentDateTime();
    QCOMPARE(dispatch(source), QString());

    const QList<QJsonObject> messages = m_server.messages();
    QCOMPARE(messages.size(), 1);
    const QJsonObject& m = messages[0];
    // The body has a blank line, the request line, and each pending reference prefixed with "- "
    // and trimmed, with the sent order left out. It ends with the greeting, the physician's full
    // name and the specialty.
    QCOMPARE(
        bodyLines(m),
        (QStringList{QString(),
                     QStringLiteral("Solicito recibir la siguientes referencias bibliográficas "
                                    "a texto completo: "),
                     QString(), QStringLiteral("- ") + Reference1, QString(),
                     QStringLiteral("- García L. Rev Esp Cardiol 2004;57:2"), QString(),
                     QStringLiteral("Reciban un cordial saludo,"), QString(),
                     QStringLiteral("Ana Pérez Gil"), QStringLiteral("Cardiología")}));
    QCOMPARE(m.value(QLatin1String("mail_from")).toString(),
             QStringLiteral("envios@laboratorio.example"));
    // The envelope reaches both To addresses and the delegate in CC.
    QCOMPARE(strings(m.value(QLatin1String("rcpt_tos"))),
             (QStringList{QStringLiteral("info@laboratorio.example"),
                          QStringLiteral("archivo@laboratorio.example"),
                          QStringLiteral("luis@laboratorio.example")}));
    // Sender and Reply-To carry the physician's address; From keeps the configured HostEMail under
    // the physician's name.
    QCOMPARE(addresses(m, "sender"), (QList<QStringList>{{QStringLiteral("Ana Pérez Gil"),
                                                          QStringLiteral("ana@medicos.example")}}));
    QCOMPARE(addresses(m, "from"),
             (QList<QStringList>{
                 {QStringLiteral("Ana Pérez Gil"), QStringLiteral("envios@laboratorio.example")}}));
    QCOMPARE(addresses(m, "reply-to"),
             (QList<QStringList>{{QString(), QStringLiteral("ana@medicos.example")}}));
    QCOMPARE(addresses(m, "to"),
             (QList<QStringList>{
                 {QStringLiteral("Información Médica"), QStringLiteral("info@laboratorio.example")},
                 {QStringLiteral("Archivo"), QStringLiteral("archivo@laboratorio.example")}}));
    QCOMPARE(addresses(m, "cc"),
             (QList<QStringList>{
                 {QStringLiteral("Luis Ruiz"), QStringLiteral("luis@laboratorio.example")}}));
    QCOMPARE(header(m, "subject"), QStringLiteral("Solicitud de referencias"));
    QCOMPARE(header(m, "x-mailer"), QStringLiteral("Corvana"));
    QCOMPARE(header(m, "x-priority"), QStringLiteral("3"));
    // Written on the physician's behalf to the company: nothing to unsubscribe from.
    QVERIFY(
        !m.value(QLatin1String("headers")).toObject().contains(QLatin1String("list-unsubscribe")));

    // Both pending orders are marked with a time taken during the run.
    const QDateTime after = QDateTime::currentDateTime();
    for (const qint64 id : {first, second}) {
        QVERIFY(source.order(id).enviado);
        QVERIFY(source.order(id).fecha >= before && source.order(id).fecha <= after);
    }
    // Sent on an earlier run: its date is kept.
    QCOMPARE(source.order(sent).fecha, earlier);
}

void TestRequestDispatcher::monographOnly()
{
    MemorySource source;
    const int ana =
        source.addPhysician(QStringLiteral("Ana"), QStringLiteral("ana@medicos.example"));
    const qint64 mono = source.addOrder(ana, Monograph);
    QCOMPARE(dispatch(source), QString());

    const QList<QJsonObject> messages = m_server.messages();
    QCOMPARE(messages.size(), 1);
    const QJsonObject& m = messages[0];
    // The documents mail is signed by the delegate and ends with a privacy footer built from
    // [GENERAL] and the retention of 365 days.
    QCOMPARE(
        bodyLines(m),
        (QStringList{QString(), QStringLiteral("Adjunto información adicional sobre Verolax: "),
                     QString(), QStringLiteral("- ") + Monograph, QString(),
                     QStringLiteral("Reciba un cordial saludo,"), QString(),
                     QStringLiteral("Luis Ruiz"), QString(), QStringLiteral("--"),
                     QStringLiteral("Protección de datos"),
                     QStringLiteral("Responsable del tratamiento: Laboratorio Ejemplo, S.A."),
                     QStringLiteral("Finalidad: enviarle la documentación que ha solicitado y, "
                                    "si lo ha aceptado, información promocional sobre nuestros "
                                    "productos."),
                     QStringLiteral("Conservación: 365 días desde su último registro; después "
                                    "se suprimen."),
                     QStringLiteral("Sus derechos: puede acceder a sus datos, rectificarlos, "
                                    "suprimirlos, oponerse a su tratamiento y retirar su "
                                    "consentimiento escribiendo a "
                                    "privacidad@laboratorio.example.")}));
    // Unlike the references mail, this one offers unsubscribing through a mailto to the privacy
    // address.
    QCOMPARE(header(m, "list-unsubscribe"),
             QStringLiteral("<mailto:privacidad@laboratorio.example?subject=Baja>"));
    QCOMPARE(strings(m.value(QLatin1String("rcpt_tos"))),
             (QStringList{QStringLiteral("ana@medicos.example"),
                          QStringLiteral("luis@laboratorio.example")}));
    QCOMPARE(addresses(m, "to"), (QList<QStringList>{{QStringLiteral("Ana Pérez Gil"),
                                                      QStringLiteral("ana@medicos.example")}}));
    QCOMPARE(addresses(m, "cc"),
             (QList<QStringList>{
                 {QStringLiteral("Luis Ruiz"), QStringLiteral("luis@laboratorio.example")}}));
    QCOMPARE(addresses(m, "sender"),
             (QList<QStringList>{
                 {QStringLiteral("Luis Ruiz"), QStringLiteral("luis@laboratorio.example")}}));
    // One monograph order gives exactly one attachment, identical to the file's bytes.
    QCOMPARE(m.value(QLatin1String("attachments")).toArray().size(), 1);
    QCOMPARE(attachment(m, 0), m_mono);
    QVERIFY(source.order(mono).enviado);
}

void TestRequestDispatcher::bothDocumentsInOrderOfTheirOrders_data()
{
    QTest::addColumn<bool>("sheetFirst");
    QTest::newRow("sheet first") << true;
    QTest::newRow("monograph first") << false;
}

void TestRequestDispatcher::bothDocumentsInOrderOfTheirOrders()
{
    QFETCH(bool, sheetFirst);
    MemorySource source;
    const int ana =
        source.addPhysician(QStringLiteral("Ana"), QStringLiteral("ana@medicos.example"));
    // The sheet title is written in a different case than DataSheet, so document matching must
    // ignore case.
    source.addOrder(ana, sheetFirst ? QStringLiteral("**FICHA de Verolax**") : Monograph);
    source.addOrder(ana, Reference1);
    source.addOrder(ana, sheetFirst ? Monograph : DataSheet);
    QCOMPARE(dispatch(source), QString());

    const QList<QJsonObject> messages = m_server.messages();
    // Two mails: references first, then documents, and an equal session value shows that both used
    // one SMTP connection.
    QCOMPARE(messages.size(), 2);
    // The references mail goes first, over the same connection.
    QVERIFY(header(messages[0], "x-mailer") == QStringLiteral("Corvana"));
    QCOMPARE(strings(messages[0].value(QLatin1String("rcpt_tos"))).first(),
             QStringLiteral("info@laboratorio.example"));
    QCOMPARE(messages[0].value(QLatin1String("session")),
             messages[1].value(QLatin1String("session")));
    const QJsonArray files = messages[1].value(QLatin1String("attachments")).toArray();
    QCOMPARE(files.size(), 2);
    // Attachments follow the order of their orders: when the sheet is ordered first it is attached
    // first, and otherwise the monograph is.
    QCOMPARE(files[0].toObject().value(QLatin1String("filename")).toString(),
             sheetFirst ? QStringLiteral("fichaVerolax.PDF") : QStringLiteral("monoVerolax.pdf"));
    QCOMPARE(attachment(messages[1], 0), sheetFirst ? m_ficha : m_mono);
    QCOMPARE(attachment(messages[1], 1), sheetFirst ? m_mono : m_ficha);
    for (const MemorySource::Order& o : source.orders)
        QVERIFY(o.enviado);
}

void TestRequestDispatcher::missingPdfStaysPending()
{
    // The monograph file is removed while the sheet remains.
    QVERIFY(QFile::remove(m_program.filePath(QStringLiteral("DAT/monoVerolax.pdf"))));
    MemorySource source;
    const int ana =
        source.addPhysician(QStringLiteral("Ana"), QStringLiteral("ana@medicos.example"));
    const qint64 mono = source.addOrder(ana, Monograph);
    const qint64 again = source.addOrder(ana, Monograph);
    const qint64 sheet = source.addOrder(ana, DataSheet);
    QStringList missing;
    QCOMPARE(dispatch(source, nullptr, &missing), QString());
    // The missing file is listed once, although two orders ask for it, as a relative path with a
    // backslash.
    QCOMPARE(missing, QStringList{QStringLiteral("DAT\\monoVerolax.pdf")});
    // The data sheet goes alone; the monograph waits for its file.
    const QList<QJsonObject> messages = m_server.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].value(QLatin1String("attachments")).toArray().size(), 1);
    QVERIFY(!bodyLines(messages[0]).contains(QStringLiteral("- ") + Monograph));
    // Both monograph orders stay pending; only the sheet's order is marked.
    QVERIFY(!source.order(mono).enviado);
    QVERIFY(!source.order(again).enviado);
    QVERIFY(source.order(sheet).enviado);
}

void TestRequestDispatcher::noPhysicians()
{
    // Read before the run, so an unchanged count proves that no connection was made.
    const int connections = m_server.counter("connections");
    MemorySource source;
    RequestDispatcher dispatcher(source, iniPath(), programFolder());
    QSignalSpy finished(&dispatcher, &RequestDispatcher::finished);
    // start() returns at once with the dispatcher running; finished must arrive within 5 seconds.
    dispatcher.start();
    QVERIFY(dispatcher.isRunning());
    QVERIFY(finished.wait(5000));
    QVERIFY(!dispatcher.isRunning());
    QCOMPARE(m_server.counter("connections"), connections);
}

void TestRequestDispatcher::nothingPendingNeedsNoConnection()
{
    // Even with no server configured at all.
    writeIni("");
    const int connections = m_server.counter("connections");
    MemorySource source;
    const int ana =
        source.addPhysician(QStringLiteral("Ana"), QStringLiteral("ana@medicos.example"));
    source.addPhysician(QStringLiteral("Sin pedidos"), QStringLiteral("sin@medicos.example"));
    const QDateTime earlier(QDate(2021, 1, 2), QTime(9, 30));
    const qint64 sent = source.addOrder(ana, Reference1, earlier);
    QCOMPARE(dispatch(source), QString());
    // Both physicians are visited, although neither has anything pending.
    QCOMPARE(source.selected, (QList<int>{0, 1}));
    QCOMPARE(m_server.counter("connections"), connections);
    QCOMPARE(source.order(sent).fecha, earlier);
}

void TestRequestDispatcher::mailSectionHoldingOnlyHost()
{
    // A [MAIL] section with only HOST and PORT, so every other setting takes its default.
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // PORT only because the test server cannot listen on 25.
    file.write("[MAIL]\r\nHOST=127.0.0.1\r\nPORT=" + QByteArray::number(m_server.port()) + "\r\n");
    file.close();
    MemorySource source;
    const int ana =
        source.addPhysician(QStringLiteral("Ana"), QStringLiteral("ana@medicos.example"));
    source.addOrder(ana, Reference1);
    QCOMPARE(dispatch(source), QString());

    const QList<QJsonObject> messages = m_server.messages();
    QCOMPARE(messages.size(), 1);
    const QJsonObject& m = messages[0];
    // Every absent address falls back to DefaultAddress, so From, both To entries and CC all carry
    // it.
    const QString def = TMailConfig::DefaultAddress;
    QCOMPARE(m.value(QLatin1String("mail_from")).toString(), def);
    QCOMPARE(addresses(m, "from"), (QList<QStringList>{{QStringLiteral("Ana Pérez Gil"), def}}));
    QCOMPARE(addresses(m, "to"), (QList<QStringList>{{QString(), def}, {QString(), def}}));
    QCOMPARE(addresses(m, "cc"), (QList<QStringList>{{QString(), def}}));
    // Delivered once although named three times.
    QCOMPARE(strings(m.value(QLatin1String("rcpt_tos"))), QStringList{def});
    // With no Asunto the subject is "ref biblio"; with no MailAgent there is no X-Mailer; with no
    // Username there is no authentication.
    QCOMPARE(header(m, "subject"), QStringLiteral("ref biblio"));
    QVERIFY(!m.value(QLatin1String("headers")).toObject().contains(QLatin1String("x-mailer")));
    QVERIFY(!m.value(QLatin1String("authenticated")).toBool());
}

void TestRequestDispatcher::faults_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("wrongPassword");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<int>("mailsArrived");
    QTest::addColumn<bool>("referencesMarked");
    QTest::addColumn<QString>("expected");

    // Each row sets the host, a control object for the test server, a wrong password, a closed
    // port, the mails expected to arrive, whether the references get marked, and a pattern the
    // error must match.
    QTest::newRow("empty HOST") << QByteArray() << "{}" << false << false << 0 << false
                                << "servidor de correo";
    QTest::newRow("refused connection")
        << QByteArray("127.0.0.1") << "{}" << false << true << 0 << false << "No se pudo conectar";
    QTest::newRow("wrong password")
        << QByteArray("127.0.0.1") << "{}" << true << false << 0 << false << "535";
    QTest::newRow("drop after data") << QByteArray("127.0.0.1") << R"({"drop_after_data": true})"
                                     << false << false << 0 << false << "El servidor de correo";
    // The server delays its replies by 3, longer than the response timeout set in dispatch().
    QTest::newRow("slow server") << QByteArray("127.0.0.1") << R"({"delay": 3})" << false << false
                                 << 0 << false << "no respondió a tiempo";
}

void TestRequestDispatcher::faults()
{
    QFETCH(QByteArray, host);
    QFETCH(QString, control);
    QFETCH(bool, wrongPassword);
    QFETCH(bool, closedPort);
    QFETCH(int, mailsArrived);
    QFETCH(bool, referencesMarked);
    QFETCH(QString, expected);

    writeIni(host, wrongPassword ? "mala" : "s3creto");
    // The test listens on a free local port and closes it, so connecting to it is refused; the ini
    // is then rewritten with just that HOST and PORT.
    if (closedPort) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[MAIL]\r\nHOST=127.0.0.1\r\nPORT=" + QByteArray::number(port) + "\r\n");
    }
    // The control object tells the test server how to misbehave; "{}" leaves it normal.
    m_server.setControl(QJsonDocument::fromJson(control.toUtf8()).object());

    MemorySource source;
    const int ana =
        source.addPhysician(QStringLiteral("Ana"), QStringLiteral("ana@medicos.example"));
    const qint64 ref = source.addOrder(ana, Reference1);
    const qint64 mono = source.addOrder(ana, Monograph);
    source.addPhysician(QStringLiteral("Berta"), QStringLiteral("berta@medicos.example"));
    // The second physician, at index 1, has a pending reference that must stay pending because the
    // walk stops first.
    const qint64 other = source.addOrder(1, Reference2);

    const QString error = dispatch(source);
    // expected is used as a regular expression, so a fragment of the message is enough.
    QVERIFY2(error.contains(QRegularExpression(expected)), qPrintable(error));
    QCOMPARE(m_server.messages().size(), mailsArrived);
    QCOMPARE(source.order(ref).enviado, referencesMarked);
    QVERIFY(!source.order(mono).enviado);
    // The walk stopped at the first physician.
    QCOMPARE(source.selected, QList<int>{0});
    QVERIFY(!source.order(other).enviado);
}

void TestRequestDispatcher::refusedAddressSkipsThePhysician()
{
    MemorySource source;
    const int ana =
        source.addPhysician(QStringLiteral("Ana"), QStringLiteral("ana@medicos.example"));
    const int berta =
        source.addPhysician(QStringLiteral("Berta"), QStringLiteral("berta@medicos.example"));
    const int carla =
        source.addPhysician(QStringLiteral("Carla"), QStringLiteral("carla@medicos.example"));
    source.addOrder(ana, Reference1);
    source.addOrder(ana, Monograph);
    const qint64 bertaRef = source.addOrder(berta, Reference2);
    const qint64 bertaDoc = source.addOrder(berta, DataSheet);
    source.addOrder(carla, Reference1);
    // The server answers RCPT for the second physician's address with a refusal.
    m_server.setControl(
        QJsonDocument::fromJson(R"({"reject_rcpt": ["berta@medicos.example"]})").object());

    // The server refuses Berta's own address: her documents wait, Carla's go.
    // Her address stays out of the log at its default level.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { logged.append(text); });
    QStringList skipped;
    const QString error = dispatch(source, &skipped);
    // The previous handler is restored before any check, so failures are reported normally.
    qInstallMessageHandler(previous);
    QCOMPARE(error, QString());
    QVERIFY(!logged.isEmpty());
    for (const QString& line : std::as_const(logged))
        QVERIFY2(!line.contains(u'@'), qPrintable(line));
    QCOMPARE(skipped.size(), 1);
    QVERIFY2(skipped[0].startsWith(QStringLiteral("Berta Pérez Gil: El servidor de correo "
                                                  "127.0.0.1 rechazó la dirección")) &&
                 skipped[0].contains(QStringLiteral("550 5.1.1 <berta@medicos.example>")),
             qPrintable(skipped[0]));
    // Four mails: the first physician's references and documents, the second physician's
    // references (her address is not a recipient there), and the third physician's references.
    // Only the second physician's documents order stays pending.
    QCOMPARE(m_server.messages().size(), 4);
    for (const MemorySource::Order& o : source.orders)
        QCOMPARE(o.enviado, o.id != bertaDoc);
    // Kept to show that the second run does not mark this order again.
    const QDateTime bertaRefDate = source.order(bertaRef).fecha;

    // The next run sends only what is still pending: Berta's documents.
    m_server.reset();
    const int connections = m_server.counter("connections");
    source.selected.clear();
    QCOMPARE(dispatch(source), QString());
    const QList<QJsonObject> messages = m_server.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(strings(messages[0].value(QLatin1String("rcpt_tos"))).first(),
             QStringLiteral("berta@medicos.example"));
    // Exactly one new connection, for the only mail still pending.
    QCOMPARE(m_server.counter("connections"), connections + 1);
    // The second run visits all three physicians, whether or not they have anything pending.
    QCOMPARE(source.selected, (QList<int>{0, 1, 2}));
    QVERIFY(source.order(bertaDoc).enviado);
    QCOMPARE(source.order(bertaRef).fecha, bertaRefDate);
}

void TestRequestDispatcher::failedMarkingStopsTheWalk()
{
    MemorySource source;
    source.failMarking = true;
    const int ana =
        source.addPhysician(QStringLiteral("Ana"), QStringLiteral("ana@medicos.example"));
    source.addPhysician(QStringLiteral("Berta"), QStringLiteral("berta@medicos.example"));
    source.addOrder(ana, Reference1);
    source.addOrder(ana, Monograph);
    source.addOrder(1, Reference2);
    // The marking error ends the walk at the first physician. Her references mail had already
    // reached the server, but her documents mail was never sent.
    QCOMPARE(dispatch(source), QStringLiteral("No se pudo guardar el pedido."));
    QCOMPARE(source.selected, QList<int>{0});
    // Her references mail went but was not marked: her documents mail waits.
    QCOMPARE(m_server.messages().size(), 1);
}

void TestRequestDispatcher::heldPhysicianTriedAgainAtTheEnd_data()
{
    QTest::addColumn<int>("heldVisits");
    QTest::newRow("free by the end") << 1;
    QTest::newRow("still held") << 2;
}

void TestRequestDispatcher::heldPhysicianTriedAgainAtTheEnd()
{
    QFETCH(int, heldVisits);
    MemorySource source;
    const int ana =
        source.addPhysician(QStringLiteral("Ana"), QStringLiteral("ana@medicos.example"));
    const int berta =
        source.addPhysician(QStringLiteral("Berta"), QStringLiteral("berta@medicos.example"));
    const qint64 anaRef = source.addOrder(ana, Reference1);
    const qint64 bertaRef = source.addOrder(berta, Reference2);
    // The first physician is refused on her first heldVisits visits.
    source.heldVisits[ana] = heldVisits;

    // Built directly rather than through dispatch(), so sentEverything and summary can be read
    // after the run.
    RequestDispatcher dispatcher(source, iniPath(), programFolder());
    dispatcher.setResponseTimeout(1000);
    dispatcher.run();
    // The held physician is passed over, the second is sent, and the first is tried once more at
    // the end. With 1 held visit the retry sends her reference; with 2 it is refused again and her
    // order stays pending.
    QCOMPARE(source.selected, (QList<int>{0, 1, 0}));
    QVERIFY(source.order(bertaRef).enviado);
    QCOMPARE(source.order(anaRef).enviado, heldVisits == 1);
    QCOMPARE(dispatcher.sentEverything(), heldVisits == 1);
    if (heldVisits == 1)
        return;
    // Named by count and masked address only.
    QCOMPARE(
        dispatcher.summary(),
        QStringLiteral("Envíos pendientes enviados, salvo lo siguiente, que queda pendiente:"
                       "\n- 1 médico que estaba enviando otro despachador: a***@m***.example"));
}

void TestRequestDispatcher::lostClaimStopsHisMails()
{
    MemorySource source;
    const int ana =
        source.addPhysician(QStringLiteral("Ana"), QStringLiteral("ana@medicos.example"));
    const int berta =
        source.addPhysician(QStringLiteral("Berta"), QStringLiteral("berta@medicos.example"));
    const qint64 anaRef = source.addOrder(ana, Reference1);
    const qint64 anaDoc = source.addOrder(ana, Monograph);
    const qint64 bertaRef = source.addOrder(berta, Reference2);
    // Ana's claim runs out after her references mail: her documents are
    // left to whoever holds her now; the walk goes on with Berta.
    source.loseClaimOn = 1;
    QStringList held;
    QCOMPARE(dispatch(source, nullptr, nullptr, &held), QString());
    QVERIFY(source.order(anaRef).enviado);
    QVERIFY(!source.order(anaDoc).enviado);
    QVERIFY(source.order(bertaRef).enviado);
    QCOMPARE(m_server.messages().size(), 2);
    QCOMPARE(held, QStringList{QStringLiteral("ana@medicos.example")});
}

QTEST_GUILESS_MAIN(TestRequestDispatcher)
#include "tst_requestdispatcher.moc"
