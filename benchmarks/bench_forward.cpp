// Forwarding a kiosk's database to PostgreSQL on loopback: 10,000 orders of
// 2,000 physicians with 20 KB signatures, against one transaction of plain
// INSERTs of the same rows through libpq, in the same run (goal: at most 2x).
// While the forwarder works, a timer on the main thread records its longest
// gap between ticks: the screen thread's longest wait (goal: at most 16 ms),
// also less the time it only waited for a processor, which on a loaded
// machine is the machine's, not the forwarder's.
// Needs the PostgreSQL test server: --postgres=STATE or CORVANA_PG_STATE
// naming the folder of tests/support/postgres-start.sh. --rounds=N (3).

#include "data/Database.h"
#include "data/GlobalIdentity.h"
#include "forward/Forwarder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <libpq-fe.h>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPhysicians = 2000;
constexpr int kOrdersEach = 5;
constexpr int kSignatureBytes = 20 * 1024;

struct Row
{
    QString idGlobal, nombre, apellido1, apellido2, email, especialidad, provincia;
    QByteArray firma;
    QString registered;
};

struct Order
{
    QString idGlobal;
    int physician;
    QString pedido;
};

struct Rows
{
    std::vector<Row> physicians;
    std::vector<Order> orders;
};

Rows makeRows()
{
    Rows rows;
    QRandomGenerator random(11);
    const QString when = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    for (int i = 0; i < kPhysicians; ++i) {
        QByteArray firma(kSignatureBytes, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(firma.data()), kSignatureBytes / 4);
        rows.physicians.push_back(
            {GlobalIdentity::newId(), QStringLiteral("Nombre %1").arg(i), QStringLiteral("García"),
             QStringLiteral("López"), QStringLiteral("medico%1@hospital.example").arg(i),
             QStringLiteral("Cardiología"), QStringLiteral("Soria"), firma, when});
        for (int k = 0; k < kOrdersEach; ++k)
            rows.orders.push_back(
                {GlobalIdentity::newId(), i,
                 QStringLiteral("Referencia bibliográfica número %1 de %2").arg(k).arg(i)});
    }
    return rows;
}

// The kiosk's database, as registration and "Enviar" leave it.
void fillKiosk(const QString& connection, const Rows& rows)
{
    Database db;
    db.setConnectionString(connection);
    db.open();
    db.write([&] {
        QSqlQuery user = db.prepare(QStringLiteral(
            "INSERT INTO Usuarios (IdUsuario, IdGlobal, Nombre, Apellido1, Apellido2, Email, "
            "especialidad, Provincia, Firma, FechaRegistro) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?)"));
        for (int i = 0; i < kPhysicians; ++i) {
            const Row& r = rows.physicians[i];
            for (const QVariant& v :
                 {QVariant(i + 1), QVariant(r.idGlobal), QVariant(r.nombre), QVariant(r.apellido1),
                  QVariant(r.apellido2), QVariant(r.email), QVariant(r.especialidad),
                  QVariant(r.provincia), QVariant(r.firma), QVariant(r.registered)})
                user.addBindValue(v);
            db.exec(user);
        }
        QSqlQuery order = db.prepare(
            QStringLiteral("INSERT INTO Orders (IdGlobal, idUsuario, Pedido) VALUES (?, ?, ?)"));
        for (const Order& o : rows.orders) {
            order.addBindValue(o.idGlobal);
            order.addBindValue(o.physician + 1);
            order.addBindValue(o.pedido);
            db.exec(order);
        }
    });
}

QString serverAddress(const QString& state)
{
    QFile file(state + QStringLiteral("/port"));
    if (state.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QStringLiteral("127.0.0.1:") + QString::fromLatin1(file.readAll().trimmed());
}

// A new, empty database on the server, with the tables and indexes a kiosk
// makes, so that both sides write into the same schema.
QString freshServerDatabase(const QString& address, const QString& name)
{
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "admin");
        admin.setHostName(QStringLiteral("127.0.0.1"));
        admin.setPort(address.section(u':', 1).toInt());
        admin.setUserName(QStringLiteral("corvana"));
        admin.setDatabaseName(QStringLiteral("corvana"));
        if (admin.open()) {
            QSqlQuery(admin).exec(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    const QString connection =
        QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;User ID=corvana;")
            .arg(address, name);
    Database db;
    db.setConnectionString(connection);
    db.open();
    return connection;
}

bool ok(PGresult* result, ExecStatusType wanted)
{
    const bool good = PQresultStatus(result) == wanted;
    if (!good)
        std::fprintf(stderr, "bench_forward: %s", PQresultErrorMessage(result));
    return good;
}

// The reference: one transaction of plain INSERTs through libpq.
double referenceMs(const QString& address, const QString& name, const Rows& rows)
{
    const QByteArray conninfo = QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=corvana")
                                    .arg(address.section(u':', 1), name)
                                    .toUtf8();
    PGconn* conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "bench_forward: %s", PQerrorMessage(conn));
        PQfinish(conn);
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    bool good = ok(PQexec(conn, "BEGIN"), PGRES_COMMAND_OK);
    std::vector<QByteArray> serverIds(kPhysicians);
    for (int i = 0; good && i < kPhysicians; ++i) {
        const Row& r = rows.physicians[i];
        const QByteArray values[] = {
            r.idGlobal.toUtf8(),  r.nombre.toUtf8(), r.apellido1.toUtf8(),
            r.apellido2.toUtf8(), r.email.toUtf8(),  r.especialidad.toUtf8(),
            r.provincia.toUtf8(), r.firma,           r.registered.toUtf8()};
        const char* params[9];
        int lengths[9];
        int formats[9];
        for (int p = 0; p < 9; ++p) {
            params[p] = values[p].constData();
            lengths[p] = static_cast<int>(values[p].size());
            formats[p] = p == 7 ? 1 : 0;
        }
        PGresult* result = PQexecParams(
            conn,
            "INSERT INTO Usuarios (IdGlobal, Nombre, Apellido1, Apellido2, Email, especialidad, "
            "Provincia, Firma, FechaRegistro) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) "
            "RETURNING IdUsuario",
            9, nullptr, params, lengths, formats, 0);
        good = ok(result, PGRES_TUPLES_OK);
        if (good)
            serverIds[i] = QByteArray(PQgetvalue(result, 0, 0));
        PQclear(result);
    }
    for (const Order& o : rows.orders) {
        if (!good)
            break;
        const QByteArray values[] = {o.idGlobal.toUtf8(), serverIds[o.physician],
                                     o.pedido.toUtf8()};
        const char* params[] = {values[0].constData(), values[1].constData(),
                                values[2].constData()};
        PGresult* result = PQexecParams(
            conn, "INSERT INTO Orders (IdGlobal, idUsuario, Pedido) VALUES ($1, $2, $3)", 3,
            nullptr, params, nullptr, nullptr, 0);
        good = ok(result, PGRES_COMMAND_OK);
        PQclear(result);
    }
    good = good && ok(PQexec(conn, "COMMIT"), PGRES_COMMAND_OK);
    const double ms = clock.nsecsElapsed() / 1e6;
    PQfinish(conn);
    return good ? ms : -1;
}

struct ForwardRun
{
    double ms = -1;
    double longestGapMs = 0;
    double longestBlockedMs = 0;
};

// The time this thread has spent ready to run but waiting for a processor
// (Linux's schedstat run_delay), in ms; 0 where the system does not say.
double runQueueMs()
{
#ifdef __linux__
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128] = {};
    const ssize_t read = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    unsigned long long running = 0, waiting = 0;
    if (read <= 0 || std::sscanf(text, "%llu %llu", &running, &waiting) != 2)
        return 0;
    return waiting / 1e6;
#else
    return 0;
#endif
}

// The main thread's longest gap between ticks of a 1 ms timer, for as long
// as work runs (work quits the loop when done). Beside it, the longest gap
// less the time the thread only waited for a processor: what the work made
// it wait (a lock, a blocking call), apart from the machine's other load.
class GapMeter final
{
public:
    GapMeter()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const double gap = m_sinceTick.nsecsElapsed() / 1e6;
            const double queued = runQueueMs();
            m_longestMs = std::max(m_longestMs, gap);
            m_longestBlockedMs = std::max(m_longestBlockedMs, gap - (queued - m_queuedMs));
            m_queuedMs = queued;
            m_sinceTick.restart();
        });
        m_queuedMs = runQueueMs();
        m_sinceTick.start();
        m_ticker.start();
    }
    double longestMs() const { return m_longestMs; }
    double longestBlockedMs() const { return m_longestBlockedMs; }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    double m_longestMs = 0;
    double m_longestBlockedMs = 0;
    double m_queuedMs = 0;
};

// The same meter with the main thread idle, for as long: what the machine's
// own load costs it.
double idleGapMs(double forMs)
{
    QEventLoop loop;
    GapMeter meter;
    QTimer::singleShot(static_cast<int>(forMs), &loop, &QEventLoop::quit);
    loop.exec();
    return meter.longestMs();
}

ForwardRun forwardRun(const QString& local, const QString& server)
{
    ServerSettings settings;
    settings.connectionString = server;
    settings.intervalSeconds = 3600;
    Forwarder forwarder(local, settings);
    ForwardRun run;
    QEventLoop loop;
    QElapsedTimer clock;
    QObject::connect(&forwarder, &Forwarder::statusChanged, [&](const ForwardStatus& status) {
        if (status.failing || (status.pendingUsers == 0 && status.pendingOrders == 0)) {
            run.ms = status.failing ? -1 : clock.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    GapMeter meter;
    clock.start();
    forwarder.start();
    loop.exec();
    run.longestGapMs = meter.longestMs();
    run.longestBlockedMs = meter.longestBlockedMs();
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvana.data.info=false"));
    QString state = qEnvironmentVariable("CORVANA_PG_STATE");
    int rounds = 3;
    for (const QString& arg : app.arguments().mid(1)) {
        if (arg.startsWith(QLatin1String("--postgres=")))
            state = arg.section(u'=', 1);
        else if (arg.startsWith(QLatin1String("--rounds=")))
            rounds = std::max(1, arg.section(u'=', 1).toInt());
    }
    const QString address = serverAddress(state);
    if (address.isEmpty()) {
        std::fprintf(stderr, "bench_forward: no PostgreSQL test server (--postgres=STATE)\n");
        return 2;
    }
    const Rows rows = makeRows();
    std::vector<double> reference, forwarding, gaps, blocked, idleGaps;
    for (int round = 0; round < rounds; ++round) {
        freshServerDatabase(address, QStringLiteral("corvana_fwd_ref"));
        reference.push_back(referenceMs(address, QStringLiteral("corvana_fwd_ref"), rows));

        QTemporaryDir dir;
        const QString local =
            QStringLiteral("Provider=SQLite;Data Source=%1/ORDERS.DB;").arg(dir.path());
        fillKiosk(local, rows);
        const QString server = freshServerDatabase(address, QStringLiteral("corvana_fwd_bench"));
        const ForwardRun run = forwardRun(local, server);
        forwarding.push_back(run.ms);
        gaps.push_back(run.longestGapMs);
        blocked.push_back(run.longestBlockedMs);
        idleGaps.push_back(idleGapMs(run.ms));
        std::printf("round %d: plain INSERTs %.0f ms, forwarding %.0f ms, longest wait of the "
                    "main thread %.1f ms, less its waits for a processor %.1f ms (idle for "
                    "as long: %.1f ms)\n",
                    round + 1, reference.back(), run.ms, run.longestGapMs, run.longestBlockedMs,
                    idleGaps.back());
    }
    const double ref = median(reference);
    const double fwd = median(forwarding);
    std::printf("%d orders of %d physicians with %d KB signatures, median of %d rounds:\n"
                "  plain INSERTs through libpq, one transaction: %.0f ms\n"
                "  forwarded by the Forwarder:                    %.0f ms (%.2fx, goal <= 2x)\n"
                "  main thread's longest wait while forwarding:   %.1f ms (worst %.1f ms, goal "
                "<= 16 ms)\n"
                "  the same less its waits for a processor:        %.1f ms (worst %.1f ms): what "
                "forwarding makes it wait\n"
                "  the same with the main thread idle for as long: %.1f ms (the machine's load)\n",
                kPhysicians * kOrdersEach, kPhysicians, kSignatureBytes / 1024, rounds, ref, fwd,
                fwd / ref, median(gaps), *std::max_element(gaps.begin(), gaps.end()),
                median(blocked), *std::max_element(blocked.begin(), blocked.end()),
                median(idleGaps));
    return ref > 0 && fwd > 0 ? 0 : 1;
}
