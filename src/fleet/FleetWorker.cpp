/*
 * Runs the fleet cycle on one thread. Three timers drive a server check, a heartbeat, and a tick
 * of the trusted clock followed by an expiry test. A check reads the server's time and the stand's
 * assignment, refuses an assignment already past its last day, and has PackageStore fetch the
 * package, which it announces once. The server connection is opened lazily, reused, and dropped
 * when its session is lost. Errors are caught per operation, logged once per distinct message and
 * passed on through failed.
 */
#include "fleet/FleetWorker.h"

#include "core/CorvanaError.h"
#include "core/PrivateFiles.h"
#include "data/Database.h"
#include "fleet/FleetKeys.h"
#include "fleet/FleetLogging.h"
#include "fleet/FleetServer.h"
#include "fleet/PackageStore.h"
#include "system/PageSize.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTimer>

namespace {

// The resident memory of this process, from /proc; -1 when unknown.
qint64 residentBytes()
{
    // statm gives sizes in pages, and its second field is the resident set. With 4096-byte pages,
    // a field of 2048 gives 8388608 bytes. Fewer than two fields gives -1.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * MemoryPageSize() : -1;
}

} // namespace

// m_clock can use m_storeRoot only because the header declares m_storeRoot before it. Reordering
// those members would hand the clock an empty path.
FleetWorker::FleetWorker(FleetSettings settings, QString serverConnection, QString storeRoot,
                         QString programVersion, int operationTimeoutMs)
    : m_settings(std::move(settings))
    , m_serverConnection(std::move(serverConnection))
    , m_storeRoot(std::move(storeRoot))
    , m_programVersion(std::move(programVersion))
    , m_operationTimeoutMs(operationTimeoutMs)
    , m_clock(QDir(m_storeRoot).filePath(QStringLiteral("hora")))
{}

FleetWorker::~FleetWorker() = default;

void FleetWorker::start()
{
    m_uptime.start();
    PrivateFiles::makeFolder(m_storeRoot);
    // The timers are made here, not in the constructor, so they are created on the worker's thread
    // and owned by the worker.
    m_checkTimer = new QTimer(this);
    m_beatTimer = new QTimer(this);
    m_markTimer = new QTimer(this);
    connect(m_checkTimer, &QTimer::timeout, this, &FleetWorker::check);
    connect(m_beatTimer, &QTimer::timeout, this, &FleetWorker::beat);
    connect(m_markTimer, &QTimer::timeout, this, [this] {
        m_clock.tick();
        checkExpiry();
    });
    m_checkTimer->start(m_settings.intervalSeconds * 1000);
    m_beatTimer->start(m_settings.heartbeatSeconds * 1000);
    m_markTimer->start(TrustedClock::kTickMs);
    // One tick, check and beat at once, so the first results do not wait a whole interval.
    m_clock.tick();
    check();
    beat();
}

void FleetWorker::stop()
{
    for (QTimer* timer : {m_checkTimer, m_beatTimer, m_markTimer})
        if (timer)
            timer->stop();
    m_server.reset();
}

Database& FleetWorker::server()
{
    if (!m_server) {
        auto database = std::make_unique<Database>();
        database->setConnectionString(m_serverConnection);
        database->setOperationTimeout(m_operationTimeoutMs);
        database->open();
        // Stored only after open() succeeds. If open() throws, m_server stays empty and the next
        // call tries again.
        m_server = std::move(database);
    }
    return *m_server;
}

void FleetWorker::fail(const QString& reason)
{
    // Said once until something else happens.
    if (reason != m_lastError)
        qCWarning(lcFleet).noquote() << "fleet:" << reason;
    m_lastError = reason;
    emit failed(reason);
}

void FleetWorker::check()
{
    try {
        FleetServer fleet(server());
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const QDateTime serverNow = fleet.serverTime();
        if (serverNow.isValid()) {
            // Positive when the local clock is ahead: server 12:00:00.000 and local 12:00:02.500
            // give 2500. The local time is read before the query, so the query's delay lowers the
            // figure. An invalid server time keeps the last offset.
            m_clockOffsetMs = serverNow.msecsTo(before);
            m_clock.setServerTime(serverNow);
        }
        const std::optional<FleetAssignment> assigned = fleet.assignmentFor(m_settings.stand);
        PackageStore store(m_storeRoot, FleetKeys::publicKeyFromText(m_settings.publicKeyText));
        if (assigned) {
            if (assigned->recalled) {
                // Said on every check that finds the recall, not only once.
                emit recalled(assigned->version);
            } else {
                const FleetManifest manifest =
                    assigned->manifest.open(FleetKeys::publicKeyFromText(m_settings.publicKeyText));
                // A package past its last day by the trusted time is not even
                // fetched; one before its first day is fetched, and offered
                // when that day comes.
                if (manifest.lastDay < m_clock.today())
                    throw CorvanaError(
                        QStringLiteral("La versión %1 asignada a este puesto ya ha caducado.")
                            .arg(manifest.version));
                // prepare returns at once for a version already held. m_announced keeps
                // packageReady to one per version, and a package before its first day is announced
                // on a later check.
                const qint64 version =
                    store.prepare(assigned->manifest, m_settings.origin, m_downloader);
                if (manifest.validOn(m_clock.today()) && version != store.current().version &&
                    version != m_announced) {
                    m_announced = version;
                    emit packageReady(version);
                }
            }
        }
        // A clean check clears the error, including one that finds no assignment, so the next
        // failure is logged again.
        m_lastError.clear();
    } catch (const CorvanaError& error) {
        // Dropping the connection makes the next server() call open a new one.
        if (m_server && m_server->lostSession())
            m_server.reset();
        fail(error.message());
    }
    // Runs, and checked is emitted, whether or not the check failed.
    checkExpiry();
    emit checked();
}

void FleetWorker::checkExpiry()
{
    try {
        const FleetManifest shown =
            PackageStore(m_storeRoot, FleetKeys::publicKeyFromText(m_settings.publicKeyText))
                .current();
        // A version of 0 or less means nothing is shown. m_expired keeps this to one signal per
        // version.
        if (shown.version > 0 && shown.lastDay < m_clock.today() && shown.version != m_expired) {
            m_expired = shown.version;
            qCInfo(lcFleet) << "package" << shown.version << "expired on"
                            << shown.lastDay.toString(Qt::ISODate);
            emit expired(shown.version);
        }
    } catch (const CorvanaError& error) {
        fail(error.message());
    }
}

void FleetWorker::beat()
{
    try {
        Heartbeat heartbeat;
        heartbeat.stand = m_settings.stand;
        heartbeat.programVersion = m_programVersion;
        try {
            const FleetManifest shown =
                PackageStore(m_storeRoot, FleetKeys::publicKeyFromText(m_settings.publicKeyText))
                    .current();
            heartbeat.package = shown.name;
            heartbeat.packageVersion = shown.version;
        } catch (const CorvanaError& error) {
            // An unreadable manifest is still reported: the heartbeat goes out without a package
            // and with this message as its last error.
            m_lastError = error.message();
        }
        heartbeat.freeDiskBytes = QStorageInfo(m_storeRoot).bytesAvailable();
        heartbeat.memoryBytes = residentBytes();
        heartbeat.uptimeSeconds = m_uptime.elapsed() / 1000;
        heartbeat.clockOffsetMs = m_clockOffsetMs;
        heartbeat.intervalSeconds = m_settings.heartbeatSeconds;
        heartbeat.lastError = m_lastError;
        FleetServer(server()).writeHeartbeat(heartbeat);
    } catch (const CorvanaError& error) {
        if (m_server && m_server->lostSession())
            m_server.reset();
        fail(error.message());
    }
}
