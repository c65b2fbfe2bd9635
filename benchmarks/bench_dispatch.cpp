// Sends the pending mails of many physicians (two references and the
// monograph each, so two mails each) through RequestDispatcher to the test
// SMTP server on loopback, then sends the same messages to the same server
// with benchmarks/reference_sender.py (Python's smtplib and email), and prints
// both rates in mails per second and their ratio.
//
// With --postgres STATE (the folder of tests/support/postgres-start.sh), the
// same physicians are also stored in a PostgreSQL database and sent by
// corvana-dispatch, once alone and then by two of them at once.
//
// Usage: bench_dispatch [--physicians N] [--rounds R] [--pdf-kb K] [--log]
//                       [--postgres STATE] [--dispatch PATH]
// A plain timed program: the dispatcher needs a running event loop, and one
// round already sends thousands of mails.

#include "core/CorvanaError.h"
#include "data/Database.h"
#include "mail/DispatchSource.h"
#include "mail/MailConfig.h"
#include "mail/MimeBuilder.h"
#include "mail/RequestDispatcher.h"
#include "mail/RequestMails.h"
#include "mail/SmtpClient.h"

#include "support/smtp_fixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

const QString User = QStringLiteral("corvana");
const QString Password = QStringLiteral("s3creto");

// The dispatcher's view of the database, kept in memory so that the figures
// are those of composing and sending.
class MemorySource final : public DispatchSource
{
public:
    explicit MemorySource(QList<PhysicianRequest> physicians)
        : m_physicians(std::move(physicians))
    {
        for (int p = 0; p < m_physicians.size(); ++p) {
            for (int o = 0; o < m_physicians.at(p).orders.size(); ++o)
                m_where.insert(m_physicians.at(p).orders.at(o).id, {p, o});
        }
    }

    int PhysicianCount() override { return static_cast<int>(m_physicians.size()); }
    std::optional<PhysicianRequest> SelectPhysician(int index) override
    {
        return m_physicians.at(index);
    }
    void MarkSent(const QList<qint64>& orderIds, const QDateTime& when) override
    {
        for (qint64 id : orderIds) {
            const auto [p, o] = m_where.value(id, {-1, -1});
            if (p < 0)
                throw CorvanaError(QStringLiteral("Pedido desconocido %1").arg(id));
            m_physicians[p].orders[o].enviado = true;
            m_sentAt.insert(id, when);
        }
    }
    qsizetype markedCount() const { return m_sentAt.size(); }

private:
    QList<PhysicianRequest> m_physicians;
    QHash<qint64, std::pair<int, int>> m_where;
    QHash<qint64, QDateTime> m_sentAt;
};

QList<PhysicianRequest> makePhysicians(int count)
{
    static const char* const names[] = {"María José", "Íñigo", "Begoña", "Jesús",
                                        "Ana",        "Raúl",  "Lucía",  "Álvaro"};
    static const char* const surnames[] = {"Núñez", "García", "Peña",   "Martínez",
                                           "Ortiz", "López",  "Ibáñez", "Sánchez"};
    static const char* const specialities[] = {"Cardiología", "Medicina de familia",
                                               "Endocrinología", "Medicina interna"};
    QList<PhysicianRequest> out;
    qint64 id = 0;
    for (int i = 0; i < count; ++i) {
        PhysicianRequest p;
        p.nombre = QString::fromUtf8(names[i % 8]);
        p.apellido1 = QString::fromUtf8(surnames[i % 8]);
        p.apellido2 = QString::fromUtf8(surnames[(i / 8) % 8]);
        p.email = QStringLiteral("medico%1@hospital.example").arg(i, 4, 10, QLatin1Char('0'));
        p.especialidad = QString::fromUtf8(specialities[i % 4]);
        p.orders = {
            {++id,
             QStringLiteral("Pérez Gómez J, et al. Eficacia y seguridad de Verolax en la "
                            "hipertensión esencial. Rev Esp Cardiol. 2019;72(4):301-309."),
             false},
            {++id, QStringLiteral("** Monografía de Verolax"), false},
            {++id,
             QStringLiteral("Ruiz Á, Soler M. Verolax frente a placebo: ensayo aleatorizado de "
                            "doce semanas. Med Clin (Barc). 2021;156(2):55-61."),
             false},
        };
        out.append(p);
    }
    return out;
}

// CPU time of this process (all its threads) in seconds.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray fakePdf(int kilobytes)
{
    QByteArray data = "%PDF-1.4\n";
    QRandomGenerator random(7);
    while (data.size() < kilobytes * 1024)
        data.append(static_cast<char>(random.bounded(256)));
    return data + "\n%%EOF\n";
}

QJsonArray addressArray(const MailAddress& a)
{
    return {a.name, a.address};
}

QJsonArray attachmentNames(const QList<MailAttachment>& attachments)
{
    QJsonArray names;
    for (const MailAttachment& attachment : attachments)
        names.append(attachment.fileName);
    return names;
}

QJsonArray addressList(const QList<MailAddress>& list)
{
    QJsonArray out;
    for (const MailAddress& a : list)
        out.append(addressArray(a));
    return out;
}

// The mails the dispatcher sends, described for the reference sender.
QJsonObject referenceJob(const QList<PhysicianRequest>& physicians, const TMailConfig& config,
                         const QString& programFolder)
{
    QJsonArray all;
    for (const PhysicianRequest& physician : physicians) {
        QJsonArray mails;
        for (const auto& composed :
             {RequestMails::BuildReferencesMail(physician, config),
              RequestMails::BuildDocumentsMail(physician, config, programFolder)}) {
            if (!composed)
                continue;
            const MailMessage& m = composed->message;
            mails.append(QJsonObject{
                {QStringLiteral("envelope_from"), m.from.address},
                {QStringLiteral("recipients"),
                 QJsonArray::fromStringList(SmtpClient::envelopeRecipients(m))},
                {QStringLiteral("sender"), addressArray(m.sender)},
                {QStringLiteral("from"), addressArray(m.from)},
                {QStringLiteral("reply_to"), m.replyTo},
                {QStringLiteral("to"), addressList(m.to)},
                {QStringLiteral("cc"), addressList(m.cc)},
                {QStringLiteral("subject"), m.subject},
                {QStringLiteral("body"),
                 QJsonArray::fromStringList(MimeBuilder::bodyLines(m.body))},
                {QStringLiteral("attachments"), attachmentNames(m.attachments)},
            });
        }
        all.append(mails);
    }
    return {{QStringLiteral("host"), config.smtp.host},
            {QStringLiteral("port"), config.smtp.port},
            {QStringLiteral("user"), config.smtp.userName},
            {QStringLiteral("password"), config.smtp.password},
            {QStringLiteral("mail_agent"), config.smtp.mailAgent},
            {QStringLiteral("physicians"), all}};
}

// What the server took in since the last reset.
struct Delivery
{
    int messages = 0;
    int connections = 0;
    int logins = 0;
    qint64 bytes = 0;
};

struct Counters
{
    int messages, connections, logins;
};

Counters counters(const SmtpTestServer& server)
{
    const QJsonObject s = server.stats();
    return {s.value(QLatin1String("messages")).toInt(),
            s.value(QLatin1String("connections")).toInt(),
            s.value(QLatin1String("logins")).toInt()};
}

Delivery delivered(const SmtpTestServer& server, const Counters& before)
{
    const Counters after = counters(server);
    Delivery d{after.messages - before.messages, after.connections - before.connections,
               after.logins - before.logins, 0};
    for (int i = 0; i < d.messages; ++i)
        d.bytes += server.rawMessage(i).size();
    return d;
}

bool check(const char* who, const Delivery& d, int physicians, int mails)
{
    if (d.messages == mails && d.connections == physicians && d.logins == physicians)
        return true;
    std::fprintf(stderr,
                 "%s: the server took %d mails over %d connections with %d logins, "
                 "expected %d, %d and %d\n",
                 who, d.messages, d.connections, d.logins, mails, physicians, physicians);
    return false;
}

// Stores the physicians and their pending orders in a new database of the
// PostgreSQL test server; its connection string, or empty.
QString storeInPostgres(const QString& state, const QList<PhysicianRequest>& physicians)
{
    QFile portFile(state + QStringLiteral("/port"));
    if (!portFile.open(QIODevice::ReadOnly))
        return {};
    const QString address =
        QStringLiteral("127.0.0.1:") + QString::fromLatin1(portFile.readAll().trimmed());
    const QString name = QStringLiteral("bench_%1").arg(QCoreApplication::applicationPid());
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "admin");
        admin.setHostName(QStringLiteral("127.0.0.1"));
        admin.setPort(address.section(u':', 1).toInt());
        admin.setUserName(User);
        admin.setDatabaseName(QStringLiteral("corvana"));
        QSqlQuery create(admin);
        if (!admin.open() || !create.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name)) ||
            !create.exec(QStringLiteral("CREATE DATABASE %1").arg(name)))
            return {};
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    const QString connection =
        QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;User ID=%3;")
            .arg(address, name, User);
    Database database;
    database.setConnectionString(connection);
    try {
        database.open();
        database.write([&] {
            for (const PhysicianRequest& p : physicians) {
                QSqlQuery user = database.prepare(QStringLiteral(
                    "INSERT INTO Usuarios (Nombre, Apellido1, Apellido2, Email, especialidad) "
                    "VALUES (?, ?, ?, ?, ?) RETURNING IdUsuario"));
                for (const QString& value :
                     {p.nombre, p.apellido1, p.apellido2, p.email, p.especialidad})
                    user.addBindValue(value);
                database.exec(user);
                user.next();
                const QVariant id = user.value(0);
                for (const TPendingOrder& order : p.orders) {
                    QSqlQuery insert = database.prepare(
                        QStringLiteral("INSERT INTO Orders (idUsuario, Pedido) VALUES (?, ?)"));
                    insert.addBindValue(id);
                    insert.addBindValue(order.pedido);
                    database.exec(insert);
                }
            }
        });
    } catch (const CorvanaError& error) {
        std::fprintf(stderr, "postgres: %s\n", qPrintable(error.message()));
        return {};
    }
    return connection;
}

// Runs `count` corvana-dispatch processes at once; seconds until the last
// ended, or a negative number when one failed.
double runDispatchers(const QString& program, const QString& confIni, int count)
{
    QList<QProcess*> processes;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        auto* process = new QProcess;
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, {QStringLiteral("--conf"), confIni});
        processes.append(process);
    }
    bool ok = true;
    for (QProcess* process : std::as_const(processes)) {
        ok = process->waitForFinished(-1) && process->exitStatus() == QProcess::NormalExit &&
             process->exitCode() == 0 && ok;
        delete process;
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return ok ? seconds : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption physiciansOption(QStringLiteral("physicians"),
                                              QStringLiteral("Physicians per round."),
                                              QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds."),
                                          QStringLiteral("R"), QStringLiteral("1"));
    const QCommandLineOption pdfOption(QStringLiteral("pdf-kb"),
                                       QStringLiteral("Size of the monograph's PDF file."),
                                       QStringLiteral("K"), QStringLiteral("64"));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Keep the mail layer's debug log."));
    const QCommandLineOption postgresOption(
        QStringLiteral("postgres"),
        QStringLiteral("The PostgreSQL test server's state folder: also run corvana-dispatch."),
        QStringLiteral("STATE"));
    const QCommandLineOption dispatchOption(
        QStringLiteral("dispatch"), QStringLiteral("The corvana-dispatch program."),
        QStringLiteral("PATH"), QStringLiteral(CORVANA_DIST_DIR "/corvana-dispatch"));
    parser.addOptions(
        {physiciansOption, roundsOption, pdfOption, logOption, postgresOption, dispatchOption});
    parser.process(app);
    const int physicianCount = qMax(1, parser.value(physiciansOption).toInt());
    const int rounds = qMax(1, parser.value(roundsOption).toInt());
    const int pdfKb = qMax(1, parser.value(pdfOption).toInt());
    if (!parser.isSet(logOption))
        QLoggingCategory::setFilterRules(QStringLiteral("corvana.*.debug=false\n"
                                                        "corvana.*.info=false"));

    QTemporaryDir program;
    const QString programFolder = program.path() + QLatin1Char('/');
    QDir(program.path()).mkpath(QStringLiteral("DAT"));
    SmtpTestServer server;
    if (!server.start({User, Password, {}, {}, {}, {}})) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    const QString confIni = programFolder + QStringLiteral("DAT/CONF.INI");
    const QByteArray conf =
        "[MAIL]\r\nHOST=127.0.0.1\r\nPORT=" + QByteArray::number(server.port()) +
        "\r\nTLS=no\r\nUsername=" + User.toUtf8() + "\r\nPassword=" + Password.toUtf8() +
        "\r\nMailAgent=Corvana\r\n"
        "HostEMail=visita.medica@laboratorio.example\r\n"
        "InfoNombre=Información Médica\r\n"
        "InfoEMail=informacion.medica@laboratorio.example\r\n"
        "CCNombre=Delegación comercial\r\n"
        "CCEMail=delegacion@laboratorio.example\r\n"
        "Asunto=Solicitud de información sobre Verolax\r\n"
        "\r\n[GENERAL]\r\nDelegadoNombre=Laura Méndez\r\n"
        "DelegadoEMail=laura.mendez@laboratorio.example\r\n";
    const QString jobFile = programFolder + QStringLiteral("job.json");
    const QList<PhysicianRequest> physicians = makePhysicians(physicianCount);
    if (!writeFile(confIni, conf) ||
        !writeFile(programFolder + QStringLiteral("DAT/monoVerolax.pdf"), fakePdf(pdfKb)) ||
        !writeFile(jobFile, QJsonDocument(
                                referenceJob(physicians, TMailConfig::read(confIni), programFolder))
                                .toJson(QJsonDocument::Compact))) {
        std::fprintf(stderr, "cannot write the bench's files in %s\n", qPrintable(program.path()));
        return 1;
    }
    const int mails = 2 * physicianCount;
    std::printf("bench_dispatch: %d physicians, %d mails a round, monograph %d KB, %d round(s)\n",
                physicianCount, mails, pdfKb, rounds);
    std::fflush(stdout);

    bool ok = true;
    double referenceRate = 0;
    for (int round = 1; round <= rounds && ok; ++round) {
        // The program's dispatcher.
        server.reset();
        Counters before = counters(server);
        MemorySource source(physicians);
        double corvanaSeconds = 0;
        double corvanaCpu = 0;
        {
            RequestDispatcher dispatcher(source, confIni, programFolder);
            QElapsedTimer timer;
            timer.start();
            const double cpuBefore = cpuSeconds();
            try {
                dispatcher.run();
            } catch (const CorvanaError& error) {
                std::fprintf(stderr, "dispatcher: %s\n", qPrintable(error.message()));
                return 1;
            }
            corvanaSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            corvanaCpu = cpuSeconds() - cpuBefore;
        }
        const Delivery ours = delivered(server, before);
        ok = check("dispatcher", ours, physicianCount, mails) && ok;
        if (source.markedCount() != 3 * physicianCount) {
            std::fprintf(stderr, "dispatcher: %lld orders marked sent, expected %d\n",
                         static_cast<long long>(source.markedCount()), 3 * physicianCount);
            ok = false;
        }

        // The reference sender, same messages, same server.
        server.reset();
        before = counters(server);
        QProcess python;
        python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        python.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(CORVANA_SOURCE_DIR "/benchmarks/reference_sender.py"), jobFile});
        if (!python.waitForFinished(-1) || python.exitCode() != 0) {
            std::fprintf(stderr, "reference sender failed: %s\n", qPrintable(python.errorString()));
            return 1;
        }
        double referenceSeconds = 0;
        double referenceCpu = 0;
        for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
            if (line.startsWith("seconds "))
                referenceSeconds = line.mid(8).toDouble();
            else if (line.startsWith("cpu "))
                referenceCpu = line.mid(4).toDouble();
        }
        const Delivery theirs = delivered(server, before);
        ok = check("reference", theirs, physicianCount, mails) && ok;
        if (referenceSeconds <= 0) {
            std::fprintf(stderr, "reference sender gave no time\n");
            return 1;
        }

        const double oursRate = mails / corvanaSeconds;
        const double theirRate = mails / referenceSeconds;
        referenceRate = theirRate;
        std::printf("round %d\n", round);
        std::printf("corvana (RequestDispatcher):  %8.1f mails/s  (%.2f s, %lld bytes a mail)\n",
                    oursRate, corvanaSeconds,
                    static_cast<long long>(ours.bytes / qMax(1, ours.messages)));
        std::printf("reference (smtplib + email):   %8.1f mails/s  (%.2f s, %lld bytes a mail)\n",
                    theirRate, referenceSeconds,
                    static_cast<long long>(theirs.bytes / qMax(1, theirs.messages)));
        std::printf("ratio corvana/reference:       %8.2f\n", oursRate / theirRate);
        // The sender's own work, apart from waiting for the server.
        std::printf("sender CPU per mail: corvana %.2f ms, reference %.2f ms\n",
                    1000 * corvanaCpu / mails, 1000 * referenceCpu / mails);
        std::fflush(stdout);
    }
    if (!ok || !parser.isSet(postgresOption))
        return ok ? 0 : 1;

    // corvana-dispatch on PostgreSQL: alone, then two at once.
    const QString connection = storeInPostgres(parser.value(postgresOption), physicians);
    if (connection.isEmpty()) {
        std::fprintf(stderr, "cannot store the physicians in PostgreSQL\n");
        return 1;
    }
    QByteArray conexion = "[CONEXION]\r\n";
    for (const QString& part : connection.split(u';', Qt::SkipEmptyParts))
        conexion += part.toUtf8() + ";\r\n";
    if (!writeFile(confIni, conexion + conf)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(confIni));
        return 1;
    }
    Database database;
    database.setConnectionString(connection);
    database.open();
    for (int count = 1; count <= 2 && ok; ++count) {
        server.reset();
        const Counters before = counters(server);
        const double seconds = runDispatchers(parser.value(dispatchOption), confIni, count);
        const Delivery sent = delivered(server, before);
        if (seconds < 0 || sent.messages != mails) {
            std::fprintf(stderr, "%d dispatcher(s): failed, or %d mails instead of %d\n", count,
                         sent.messages, mails);
            return 1;
        }
        std::printf("corvana-dispatch x%d (PostgreSQL): %8.1f mails/s  (%.2f s), ratio to the "
                    "reference %.2f\n",
                    count, mails / seconds, seconds, mails / seconds / referenceRate);
        std::fflush(stdout);
        // Pending again for the next run.
        QSqlQuery pending =
            database.prepare(QStringLiteral("UPDATE Orders SET Enviado = NULL, Fecha = NULL"));
        database.exec(pending);
    }
    return ok ? 0 : 1;
}
