/*
 * Tests how TMailConfig::read turns an INI file into SMTP and address settings, and how
 * RequestMails builds two mails from a PhysicianRequest: a references mail to the info and CC
 * addresses, and a documents mail with PDF attachments addressed to the physician. Helpers write
 * each INI as conf.ini in the shared temporary folder m_dir. They also build a physician whose
 * sent orders get ids before the pending ones, so tests can predict order ids. Each test reads a
 * config, builds a mail and compares the message field by field or its body line by line. Document
 * tests create a separate program folder whose DAT subfolder holds the PDFs.
 */
#include "mail/MailConfig.h"
#include "mail/RequestMails.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Registering SmtpTls lets configPortAndTls_data use it as a column type and lets configPortAndTls
// read it back with QFETCH.
Q_DECLARE_METATYPE(SmtpTls)

namespace {

// The parent folders are made first, so paths such as DAT/x.pdf work in a fresh temporary folder.
// Truncate makes a rewrite of conf.ini drop any longer earlier text. QVERIFY only returns from
// this helper, so a failed open records a failure while the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Ids start at 1 and go first to the sent orders, then to the pending ones, in list order. For
// example, one sent and three pending orders give the sent order id 1 and the pending ones 2, 3
// and 4. The bool marks an order as already sent.
PhysicianRequest physician(const QStringList& pending, const QStringList& sent = {})
{
    PhysicianRequest r;
    r.nombre = QStringLiteral("Ana");
    r.apellido1 = QStringLiteral("Pérez");
    r.apellido2 = QStringLiteral("Gil");
    r.email = QStringLiteral("ana@medicos.example");
    r.especialidad = QStringLiteral("Cardiología");
    qint64 id = 1;
    for (const QString& text : sent)
        r.orders.append({id++, text, true});
    for (const QString& text : pending)
        r.orders.append({id++, text, false});
    return r;
}

// Every call overwrites the same conf.ini in the folder, so a test can read several configs one
// after another.
TMailConfig configOf(const QByteArray& ini, const QString& folder)
{
    const QString path = folder + QStringLiteral("/conf.ini");
    writeFile(path, ini);
    return TMailConfig::read(path);
}

// CRLF endings and accented values check that read copes with Windows-style files and non-ASCII
// text. GENERAL must stay the last section, because privacyFooter appends bare keys that have to
// land in it.
const QByteArray FullIni = "[MAIL]\r\n"
                           "HOST=smtp.laboratorio.example\r\n"
                           "Username=envios\r\n"
                           "Password=clave\r\n"
                           "MailAgent=Corvana\r\n"
                           "HostEMail=envios@laboratorio.example\r\n"
                           "InfoNombre=Información Médica\r\n"
                           "InfoEMail=info@laboratorio.example\r\n"
                           "CCNombre=Archivo\r\n"
                           "CCEMail=archivo@laboratorio.example\r\n"
                           "Asunto=Petición de referencias\r\n"
                           "[GENERAL]\r\n"
                           "DelegadoNombre=Luis Ruiz\r\n"
                           "DelegadoEMail=luis@laboratorio.example\r\n";

} // namespace

// Runs each private slot as a test case, once per row when a matching _data slot exists, all
// sharing one temporary folder for config files and documents.
class TestRequestMails final : public QObject
{
    Q_OBJECT

private slots:
    void configKeys();
    void configDefaults();
    void configPortAndTls_data();
    void configPortAndTls();
    void referencesMail();
    void referencesMailNeedsAPendingReference_data();
    void referencesMailNeedsAPendingReference();
    void documentsMail_data();
    void documentsMail();
    void attachmentsAreWhatTheySeem_data();
    void attachmentsAreWhatTheySeem();
    void privacyFooter_data();
    void privacyFooter();
    void documentsMailSenderDefaults();

private:
    // Shared by every test, which overwrites conf.ini and sometimes DAT/monoVerolax.pdf here. A
    // test must therefore write every file it depends on rather than rely on leftovers.
    QTemporaryDir m_dir;
};

// FullIni sets neither PORT nor TLS, so port 25, SmtpTls::Try and a 10000 ms connect timeout are
// the expected defaults. A non-empty DelegadoNombre sets hasDelegadoNombre.
void TestRequestMails::configKeys()
{
    const TMailConfig c = configOf(FullIni, m_dir.path());
    QCOMPARE(c.smtp.host, QStringLiteral("smtp.laboratorio.example"));
    QCOMPARE(c.smtp.port, 25);
    QCOMPARE(c.smtp.tls, SmtpTls::Try);
    QCOMPARE(c.smtp.userName, QStringLiteral("envios"));
    QCOMPARE(c.smtp.password, QStringLiteral("clave"));
    QCOMPARE(c.smtp.mailAgent, QStringLiteral("Corvana"));
    QCOMPARE(c.smtp.connectTimeoutMs, 10000);
    QCOMPARE(c.hostEMail, QStringLiteral("envios@laboratorio.example"));
    QCOMPARE(c.infoNombre, QStringLiteral("Información Médica"));
    QCOMPARE(c.infoEMail, QStringLiteral("info@laboratorio.example"));
    QCOMPARE(c.ccNombre, QStringLiteral("Archivo"));
    QCOMPARE(c.ccEMail, QStringLiteral("archivo@laboratorio.example"));
    QCOMPARE(c.asunto, QStringLiteral("Petición de referencias"));
    QCOMPARE(c.delegadoNombre, QStringLiteral("Luis Ruiz"));
    QVERIFY(c.hasDelegadoNombre);
    QCOMPARE(c.delegadoEMail, QStringLiteral("luis@laboratorio.example"));
}

// A lowercase section and key with spaces around '=' must still load. Missing addresses fall back
// to DefaultAddress, missing names to empty, and the subject to "ref biblio".
void TestRequestMails::configDefaults()
{
    const TMailConfig c = configOf("[mail]\nhost = smtp.example\n", m_dir.path());
    QCOMPARE(c.smtp.host, QStringLiteral("smtp.example"));
    QVERIFY(c.smtp.userName.isEmpty());
    QVERIFY(c.smtp.mailAgent.isEmpty());
    QCOMPARE(c.hostEMail, TMailConfig::DefaultAddress);
    QCOMPARE(c.infoEMail, TMailConfig::DefaultAddress);
    QCOMPARE(c.ccEMail, TMailConfig::DefaultAddress);
    QCOMPARE(c.delegadoEMail, TMailConfig::DefaultAddress);
    QVERIFY(c.infoNombre.isEmpty() && c.ccNombre.isEmpty() && c.delegadoNombre.isEmpty());
    QVERIFY(!c.hasDelegadoNombre);
    QCOMPARE(c.asunto, QStringLiteral("ref biblio"));
    // Pins the fallback address to the reserved example domain.
    QVERIFY(TMailConfig::DefaultAddress.endsWith(QLatin1String(".example")));

    // A file that does not exist yields an empty host and the same defaults instead of an error.
    const TMailConfig missing = TMailConfig::read(m_dir.filePath(QStringLiteral("nada.ini")));
    QVERIFY(missing.smtp.host.isEmpty());
    QCOMPARE(missing.infoEMail, TMailConfig::DefaultAddress);
}

// Port 465 forces Implicit TLS even against TLS=no. TLS values si or Sí in any case give Required,
// NO gives Never, and any other value gives Try. A port that is not a number, or that exceeds
// 65535, falls back to 25.
void TestRequestMails::configPortAndTls_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("port");
    QTest::addColumn<SmtpTls>("tls");

    QTest::newRow("none") << QByteArray() << 25 << SmtpTls::Try;
    QTest::newRow("submission") << QByteArray("PORT=587\n") << 587 << SmtpTls::Try;
    QTest::newRow("465 is TLS from the start")
        << QByteArray("PORT=465\nTLS=no\n") << 465 << SmtpTls::Implicit;
    QTest::newRow("si") << QByteArray("TLS=si\n") << 25 << SmtpTls::Required;
    QTest::newRow("Sí") << QByteArray("TLS=Sí\n") << 25 << SmtpTls::Required;
    QTest::newRow("no") << QByteArray("TLS=NO\n") << 25 << SmtpTls::Never;
    QTest::newRow("other") << QByteArray("TLS=quizá\n") << 25 << SmtpTls::Try;
    QTest::newRow("not a port") << QByteArray("PORT=abc\n") << 25 << SmtpTls::Try;
    QTest::newRow("out of range") << QByteArray("PORT=70000\n") << 25 << SmtpTls::Try;
}

void TestRequestMails::configPortAndTls()
{
    QFETCH(QByteArray, keys);
    QFETCH(int, port);
    QFETCH(SmtpTls, tls);
    // The row's keys follow HOST=h inside MAIL, so an empty row exercises the defaults alone.
    const TMailConfig c = configOf("[MAIL]\nHOST=h\n" + keys, m_dir.path());
    QCOMPARE(c.smtp.port, port);
    QCOMPARE(c.smtp.tls, tls);
}

// The sent order takes id 1, so the pending ones are 2, 3 and 4. The starred entry is a document
// request and is left out, which gives ids {2, 4}. The first reference must come out trimmed of
// its surrounding spaces. In the body, each reference is prefixed with "- " and followed by a
// blank line, and the body ends with the joined full name and the specialty.
void TestRequestMails::referencesMail()
{
    const TMailConfig config = configOf(FullIni, m_dir.path());
    PhysicianRequest r = physician({QStringLiteral("  Smith J. Lancet 2001;1:2  "),
                                    QStringLiteral("**MonoGrafía de Verolax**"),
                                    QStringLiteral("Pérez A. Rev Esp Cardiol 2003")},
                                   {QStringLiteral("Ya enviada 1999")});
    const std::optional<TComposedMail> mail = RequestMails::BuildReferencesMail(r, config);
    QVERIFY(mail);
    QCOMPARE(mail->orderIds, (QList<qint64>{2, 4}));
    const MailMessage& m = mail->message;
    QCOMPARE(
        m.body,
        (QStringList{QString(),
                     QStringLiteral("Solicito recibir la siguientes referencias bibliográficas a "
                                    "texto completo: "),
                     QString(), QStringLiteral("- Smith J. Lancet 2001;1:2"), QString(),
                     QStringLiteral("- Pérez A. Rev Esp Cardiol 2003"), QString(),
                     QStringLiteral("Reciban un cordial saludo,"), QString(),
                     QStringLiteral("Ana Pérez Gil"), QStringLiteral("Cardiología")}));
    // Sender is the physician. From keeps the physician's name but uses hostEMail as the address,
    // and replies go back to the physician.
    QCOMPARE(m.sender.name, QStringLiteral("Ana Pérez Gil"));
    QCOMPARE(m.sender.address, QStringLiteral("ana@medicos.example"));
    QCOMPARE(m.from.name, QStringLiteral("Ana Pérez Gil"));
    QCOMPARE(m.from.address, QStringLiteral("envios@laboratorio.example"));
    QCOMPARE(m.replyTo, QStringLiteral("ana@medicos.example"));
    QCOMPARE(m.priority, MailPriority::Normal);
    // To holds the info address first and the CC address second, while the representative goes in
    // Cc.
    QCOMPARE(m.to.size(), 2);
    QCOMPARE(m.to[0].name, QStringLiteral("Información Médica"));
    QCOMPARE(m.to[0].address, QStringLiteral("info@laboratorio.example"));
    QCOMPARE(m.to[1].name, QStringLiteral("Archivo"));
    QCOMPARE(m.to[1].address, QStringLiteral("archivo@laboratorio.example"));
    QCOMPARE(m.cc.size(), 1);
    QCOMPARE(m.cc[0].name, QStringLiteral("Luis Ruiz"));
    QCOMPARE(m.cc[0].address, QStringLiteral("luis@laboratorio.example"));
    QCOMPARE(m.subject, QStringLiteral("Petición de referencias"));
    QVERIFY(m.attachments.isEmpty());
}

// No row has a pending plain reference: there are no orders, only a starred document, or only an
// already sent reference. Each row must yield no references mail.
void TestRequestMails::referencesMailNeedsAPendingReference_data()
{
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("no orders") << QStringList() << QStringList();
    QTest::newRow("only documents")
        << QStringList{QStringLiteral("**Ficha técnica**")} << QStringList();
    QTest::newRow("only sent references") << QStringList() << QStringList{QStringLiteral("Ref")};
}

void TestRequestMails::referencesMailNeedsAPendingReference()
{
    QFETCH(QStringList, pending);
    QFETCH(QStringList, sent);
    const TMailConfig config = configOf(FullIni, m_dir.path());
    QVERIFY(!RequestMails::BuildReferencesMail(physician(pending, sent), config));
    // The documents mail is checked only when nothing is pending, because the only-documents row
    // has a pending document request.
    if (pending.isEmpty())
        QVERIFY(!RequestMails::BuildDocumentsMail(physician(pending, sent), config, m_dir.path()));
}

void TestRequestMails::documentsMail_data()
{
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<QStringList>("files");       // present in DAT
    QTest::addColumn<QStringList>("attachments"); // file names, in order
    QTest::addColumn<QStringList>("missing");     // as named in the program's folder

    const QString mono = QStringLiteral("**MonoGrafía de Verolax**");
    const QString ficha = QStringLiteral("**Ficha Técnica de Verolax**");
    const QString fichaLower = QStringLiteral("**la ficha de Verolax**");
    const QStringList both{QStringLiteral("monoVerolax.pdf"), QStringLiteral("fichaVerolax.PDF")};
    QTest::newRow("monograph") << QStringList{mono} << both
                               << QStringList{QStringLiteral("monoVerolax.pdf")} << QStringList{};
    QTest::newRow("sheet then monograph")
        << QStringList{ficha, mono} << both
        << QStringList{QStringLiteral("fichaVerolax.PDF"), QStringLiteral("monoVerolax.pdf")}
        << QStringList{};
    QTest::newRow("monograph then sheet, any case")
        << QStringList{mono, fichaLower} << both
        << QStringList{QStringLiteral("monoVerolax.pdf"), QStringLiteral("fichaVerolax.PDF")}
        << QStringList{};
    QTest::newRow("asked twice, attached twice")
        << QStringList{mono, mono} << both
        << QStringList{QStringLiteral("monoVerolax.pdf"), QStringLiteral("monoVerolax.pdf")}
        << QStringList{};
    // The sheet whose file is missing is left out, to be sent when it is there.
    QTest::newRow("missing PDF") << QStringList{ficha, mono, ficha}
                                 << QStringList{QStringLiteral("monoVerolax.pdf")}
                                 << QStringList{QStringLiteral("monoVerolax.pdf")}
                                 << QStringList{QStringLiteral("DAT\\fichaVerolax.PDF")};
    QTest::newRow("files named in another case")
        << QStringList{mono} << QStringList{QStringLiteral("MONOVEROLAX.PDF")}
        << QStringList{QStringLiteral("MONOVEROLAX.PDF")} << QStringList{};
}

// An extra plain reference is added as the last pending order, and a starred sent order takes id
// 1. The expected order ids and body are rebuilt here from the row.
void TestRequestMails::documentsMail()
{
    QFETCH(QStringList, pending);
    QFETCH(QStringList, files);
    QFETCH(QStringList, attachments);
    QFETCH(QStringList, missing);

    QTemporaryDir program;
    for (const QString& name : files)
        writeFile(program.filePath(QStringLiteral("DAT/") + name), "%PDF-1.4\n");
    // The trailing slash is part of the folder argument passed to RequestMails.
    const QString programFolder = program.path() + u'/';
    const TMailConfig config = configOf(FullIni, m_dir.path());
    PhysicianRequest r = physician(pending + QStringList{QStringLiteral("Una referencia")},
                                   {QStringLiteral("**Ya enviada**")});

    const std::optional<TComposedMail> mail =
        RequestMails::BuildDocumentsMail(r, config, programFolder);
    QVERIFY(mail);
    QCOMPARE(RequestMails::MissingDocuments(r, programFolder), missing);
    QList<qint64> ids;
    QStringList body{QString(), QStringLiteral("Adjunto información adicional sobre Verolax: "),
                     QString()};
    for (int i = 0; i < pending.size(); ++i) {
        // This relies on DocumentFile with an empty folder giving the same relative name that
        // MissingDocuments reports, such as "DAT\fichaVerolax.PDF". Checking only missing[0] is
        // enough because each row has at most one distinct missing file.
        if (!missing.isEmpty() && RequestMails::DocumentFile(pending[i], QString()) == missing[0])
            continue;
        // The index is shifted by 2 because id 1 belongs to the sent order. The trailing plain
        // reference never shows up here, since the loop covers only the row's document requests.
        ids.append(i + 2);
        body << QStringLiteral("- ") + pending[i] << QString();
    }
    // The documents mail is signed by the representative, not the physician, and the privacy
    // footer lines follow the signature.
    body << QStringLiteral("Reciba un cordial saludo,") << QString() << QStringLiteral("Luis Ruiz")
         << RequestMails::PrivacyFooter(config);
    QCOMPARE(mail->orderIds, ids);
    const MailMessage& m = mail->message;
    QCOMPARE(m.body, body);
    QStringList names;
    for (const MailAttachment& attachment : m.attachments) {
        QCOMPARE(attachment.data, QByteArray("%PDF-1.4\n"));
        names.append(attachment.fileName);
    }
    QCOMPARE(names, attachments);
    // Sender and Cc are the representative, From is the physician's name at the host address, the
    // only recipient is the physician, and unsubscribing goes to the representative.
    QCOMPARE(m.sender.name, QStringLiteral("Luis Ruiz"));
    QCOMPARE(m.sender.address, QStringLiteral("luis@laboratorio.example"));
    QCOMPARE(m.from.name, QStringLiteral("Ana Pérez Gil"));
    QCOMPARE(m.from.address, QStringLiteral("envios@laboratorio.example"));
    QCOMPARE(m.replyTo, QStringLiteral("ana@medicos.example"));
    QCOMPARE(m.to.size(), 1);
    QCOMPARE(m.to[0].name, QStringLiteral("Ana Pérez Gil"));
    QCOMPARE(m.to[0].address, QStringLiteral("ana@medicos.example"));
    QCOMPARE(m.cc.size(), 1);
    QCOMPARE(m.cc[0].name, QStringLiteral("Luis Ruiz"));
    QCOMPARE(m.cc[0].address, QStringLiteral("luis@laboratorio.example"));
    QCOMPARE(m.subject, QStringLiteral("Petición de referencias"));
    QCOMPARE(m.unsubscribeAddress, QStringLiteral("luis@laboratorio.example"));
}

// Responsable and PrivacidadEMail fall into GENERAL because FullIni ends there, while Conservacion
// opens a PRIVACIDAD section. Without these keys the expected values are a generic holder line,
// 730 days and the representative's address, and a retention value that is not a number also gives
// 730.
void TestRequestMails::privacyFooter_data()
{
    QTest::addColumn<QByteArray>("general");
    QTest::addColumn<QString>("holderLine");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("address");
    QTest::newRow("every key") << QByteArray("Responsable=Laboratorios Aldana, S.A.\n"
                                             "PrivacidadEMail=dpo@aldana.example\n"
                                             "[PRIVACIDAD]\nConservacion=365\n")
                               << "Responsable del tratamiento: Laboratorios Aldana, S.A." << 365
                               << "dpo@aldana.example";
    // The representative's address stands in; a holder is named all the same.
    QTest::newRow("none") << QByteArray()
                          << "Responsable del tratamiento: el laboratorio que le envía este correo."
                          << 730 << "luis@laboratorio.example";
    QTest::newRow("days not a number")
        << QByteArray("[PRIVACIDAD]\nConservacion=dos años\n")
        << "Responsable del tratamiento: el laboratorio que le envía este correo." << 730
        << "luis@laboratorio.example";
}

void TestRequestMails::privacyFooter()
{
    QFETCH(QByteArray, general);
    QFETCH(QString, holderLine);
    QFETCH(int, days);
    QFETCH(QString, address);
    const TMailConfig config = configOf(FullIni + general, m_dir.path());
    // Here the program folder is m_dir itself, so the PDF goes in its DAT subfolder.
    writeFile(m_dir.filePath(QStringLiteral("DAT/monoVerolax.pdf")), "%PDF-1.4\n");
    const std::optional<TComposedMail> mail = RequestMails::BuildDocumentsMail(
        physician({QStringLiteral("**MonoGrafía de Verolax**")}), config, m_dir.path() + u'/');
    QVERIFY(mail);
    const QStringList& body = mail->message.body;
    // After the signature, apart: who, why, how long, where to write.
    const qsizetype start = body.indexOf(QStringLiteral("--"));
    // Exactly one line must separate the signature name from the "--" that opens the footer.
    QCOMPARE(start, body.indexOf(QStringLiteral("Luis Ruiz")) + 2);
    QCOMPARE(body.mid(start),
             (QStringList{
                 QStringLiteral("--"), QStringLiteral("Protección de datos"), holderLine,
                 QStringLiteral("Finalidad: enviarle la documentación que ha solicitado y, si lo "
                                "ha aceptado, información promocional sobre nuestros productos."),
                 QStringLiteral("Conservación: %1 días desde su último registro; después se "
                                "suprimen.")
                     .arg(days),
                 QStringLiteral("Sus derechos: puede acceder a sus datos, rectificarlos, "
                                "suprimirlos, oponerse a su tratamiento y retirar su "
                                "consentimiento escribiendo a %1.")
                     .arg(address)}));
    QCOMPARE(mail->message.unsubscribeAddress, address);
    // The references mail goes to the company: no footer, no unsubscribing.
    const std::optional<TComposedMail> references =
        RequestMails::BuildReferencesMail(physician({QStringLiteral("Una referencia")}), config);
    QVERIFY(references);
    QVERIFY(!references->message.body.contains(QStringLiteral("Protección de datos")));
    QVERIFY(references->message.unsubscribeAddress.isEmpty());
}

// With a bare config, the documents mail must still be built and fall back to defaults.
void TestRequestMails::documentsMailSenderDefaults()
{
    const PhysicianRequest r = physician({QStringLiteral("**MonoGrafía de Verolax**")});
    // Without the representative's name the sender's name is the default address.
    const TMailConfig bare = configOf("[MAIL]\nHOST=h\n", m_dir.path());
    writeFile(m_dir.filePath(QStringLiteral("DAT/monoVerolax.pdf")), "%PDF-1.4\n");
    std::optional<TComposedMail> mail =
        RequestMails::BuildDocumentsMail(r, bare, m_dir.path() + u'/');
    QVERIFY(mail);
    // When DelegadoNombre is absent, both the sender's name and its address become DefaultAddress,
    // while the Cc name stays empty.
    QCOMPARE(mail->message.sender.name, TMailConfig::DefaultAddress);
    QCOMPARE(mail->message.sender.address, TMailConfig::DefaultAddress);
    QVERIFY(mail->message.cc[0].name.isEmpty());
    const QStringList& body = mail->message.body;
    // The line two after the closing, where the signature name goes, is empty.
    QCOMPARE(body.at(body.indexOf(QStringLiteral("Reciba un cordial saludo,")) + 2), QString());
    // With no Asunto key, the subject falls back to "ref biblio".
    QCOMPARE(mail->message.subject, QStringLiteral("ref biblio"));

    // Given but empty, it stays empty.
    const TMailConfig empty =
        configOf("[MAIL]\nHOST=h\n[GENERAL]\nDelegadoNombre=\n", m_dir.path());
    // A key that is present but empty sets hasDelegadoNombre, so the name stays empty instead of
    // taking the default.
    mail = RequestMails::BuildDocumentsMail(r, empty, m_dir.path() + u'/');
    QVERIFY(mail);
    QVERIFY(mail->message.sender.name.isEmpty());
}

// In each row monoVerolax.pdf is not a genuine program PDF: it is a symbolic link to CONF.INI, a
// hard link to it, a byte copy of it, or a symbolic link to a real PDF outside the program folder.
// Each row must be refused.
void TestRequestMails::attachmentsAreWhatTheySeem_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link to CONF.INI") << "symlink";
    QTest::newRow("hard link to CONF.INI") << "hardlink";
    QTest::newRow("copy of CONF.INI") << "copy";
    QTest::newRow("symbolic link out of the program") << "outside";
}

// A document the dispatcher would mail to the address the visitor typed:
// only a PDF of the presentation, never the settings under its name.
void TestRequestMails::attachmentsAreWhatTheySeem()
{
    QFETCH(QString, kind);
    QTemporaryDir program;
    QTemporaryDir elsewhere;
    // The password marker lets the test check that no attachment carries the settings text.
    const QByteArray secret = "[MAIL]\r\nHOST=smtp.example\r\nPassword=s3creto\r\n";
    const QString conf = program.filePath(QStringLiteral("DAT/CONF.INI"));
    writeFile(conf, secret);
    writeFile(program.filePath(QStringLiteral("DAT/fichaVerolax.PDF")), "%PDF-1.4\n");
    const QString mono = program.filePath(QStringLiteral("DAT/monoVerolax.pdf"));
    if (kind == QLatin1String("symlink")) {
        // QFile::link creates a symbolic link, so the file name still points at CONF.INI.
        QVERIFY(QFile::link(conf, mono));
    } else if (kind == QLatin1String("hardlink")) {
        // The POSIX link call returns 0 on success and leaves two names for one file, so a
        // symbolic-link check alone would not notice it.
        QCOMPARE(::link(QFile::encodeName(conf).constData(), QFile::encodeName(mono).constData()),
                 0);
    } else if (kind == QLatin1String("copy")) {
        // This is an ordinary file with settings text under a PDF name, so refusing it depends on
        // more than how the file is linked.
        writeFile(mono, secret);
    } else {
        // The target has PDF content, so this row is refused because the link leads outside the
        // program folder.
        writeFile(elsewhere.filePath(QStringLiteral("x.pdf")), "%PDF-1.4\n");
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("x.pdf")), mono));
    }
    const QString programFolder = program.path() + u'/';
    const TMailConfig config = configOf(FullIni, m_dir.path());
    const PhysicianRequest r = physician(
        {QStringLiteral("**MonoGrafía de Verolax**"), QStringLiteral("**Ficha de Verolax**")});
    // QTest fails the test if no warning starting with "Refused to attach" is emitted, and it also
    // keeps that warning out of the output.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refused to attach")));
    const std::optional<TComposedMail> mail =
        RequestMails::BuildDocumentsMail(r, config, programFolder);
    QVERIFY(mail);
    // Only the sheet, which is a real file in DAT, is attached.
    QCOMPARE(mail->message.attachments.size(), 1);
    QCOMPARE(mail->message.attachments[0].fileName, QStringLiteral("fichaVerolax.PDF"));
    // Pending ids are 1 for the monograph and 2 for the sheet, since no order was sent.
    for (const MailAttachment& attachment : mail->message.attachments)
        QVERIFY(!attachment.data.contains("s3creto"));
    // The monograph's order stays pending, as for a missing file.
    QCOMPARE(mail->orderIds, QList<qint64>{2});
}

QTEST_GUILESS_MAIN(TestRequestMails)
#include "tst_requestmails.moc"
