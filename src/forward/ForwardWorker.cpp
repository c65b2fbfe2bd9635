#include "forward/ForwardWorker.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "core/PersonalData.h"
#include "data/Database.h"
#include "data/GlobalIdentity.h"
#include "forward/ForwardLedger.h"
#include "forward/ServerWriter.h"
#include "privacy/Erasure.h"
#include "system/ThreadPriority.h"

#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kDefaultIntervalSeconds = 30;
constexpr int kBackgroundNice = 10;

} // namespace

ForwardWorker::ForwardWorker(QString localConnectionString, ServerSettings server,
                             int operationTimeoutMs)
    : m_localConnectionString(std::move(localConnectionString))
    , m_server(std::move(server))
    , m_operationTimeoutMs(operationTimeoutMs)
{}

ForwardWorker::~ForwardWorker() = default;

void ForwardWorker::start()
{
    // Background work: the screen thread comes first when both want a core.
    ThreadPriority::lowerCurrent(kBackgroundNice);
    m_timer = new QTimer(this);
    m_timer->setInterval(std::chrono::seconds(
        m_server.intervalSeconds > 0 ? m_server.intervalSeconds : kDefaultIntervalSeconds));
    connect(m_timer, &QTimer::timeout, this, &ForwardWorker::forwardNow);
    m_timer->start();
    forwardNow();
}

void ForwardWorker::stop()
{
    if (m_timer)
        m_timer->stop();
}

void ForwardWorker::forwardNow()
{
    if (m_running)
        return;
    m_running = true;
    try {
        run();
        succeeded();
    } catch (const CorvanaError& error) {
        failed(error.message());
        // The next run connects afresh: no retry of a dead session is logged
        // again each interval.
        m_remote.reset();
    }
    try {
        countPending();
    } catch (const CorvanaError&) {
        // The counts stay as last known; the failure was reported above or
        // will be by the next run.
    }
    m_running = false;
    emit statusChanged(m_status);
}

bool ForwardWorker::stopping() const
{
    return QThread::currentThread()->isInterruptionRequested();
}

void ForwardWorker::openLocal()
{
    if (m_local && m_local->isOpen())
        return;
    m_local = std::make_unique<Database>();
    m_local->setConnectionString(m_localConnectionString);
    m_local->open();
    if (m_local->engine() == DatabaseEngine::SQLite)
        m_local->run(QStringLiteral("PRAGMA secure_delete = ON"));
    ForwardLedger(*m_local).prepare();
}

void ForwardWorker::openServer()
{
    if (m_remote && m_remote->isOpen())
        return;
    auto remote = std::make_unique<Database>();
    remote->setConnectionString(m_server.connectionString);
    remote->setOperationTimeout(m_operationTimeoutMs);
    remote->open();
    ServerWriter(*remote).prepare();
    m_remote = std::move(remote);
}

void ForwardWorker::run()
{
    openLocal();
    // Rows stored by an older program on this database get their identity.
    GlobalIdentity::fillMissing(*m_local);
    // A physician erased here since (corvana-datos olvidar, the purge)
    // leaves nothing behind in the ledger either.
    ForwardLedger(*m_local).dropOrphans();
    openServer();
    exchangeTombstones();
    ServerRefusals refused;
    // A physician the server no longer holds (deleted there since he was
    // forwarded) is forwarded again, then his rows.
    for (int pass = 0; pass < 2 && !stopping(); ++pass) {
        refused = {};
        forwardUsers(refused);
        if (!stopping())
            forwardConsents(refused);
        if (!stopping())
            forwardOrders(refused);
        if (refused.gone.isEmpty())
            break;
        qCInfo(lcForward) << refused.gone.size()
                          << "physicians no longer on the server: forwarded again";
        ForwardLedger(*m_local).unmarkUsers(refused.gone);
    }
    // Forgotten on the server while this run went on: erased here too.
    if (!refused.forgotten.isEmpty())
        learnTombstones(refused.forgotten);
    if (ForwardLedger(*m_local).scrubOwed())
        scrub(*m_local, m_localScrubWarned);
}

void ForwardWorker::exchangeTombstones()
{
    ForwardLedger ledger(*m_local);
    const QList<Tombstones::Row> own = ledger.unsentTombstones();
    if (!own.isEmpty()) {
        const int erased = ServerWriter(*m_remote).writeTombstones(own);
        qCDebug(lcForward) << "server committed" << own.size() << "tombstones";
        ledger.markTombstones(own);
        qCInfo(lcForward) << "forwarded" << own.size() << "tombstones; the server erased" << erased
                          << "physicians";
        if (erased > 0)
            scrub(*m_remote, m_serverScrubWarned);
    }
    learnTombstones({});
}

void ForwardWorker::learnTombstones(const QSet<qint64>& refused)
{
    ForwardLedger ledger(*m_local);
    ServerWriter writer(*m_remote);
    const bool news = writer.tombstoneCount() != ledger.knownTombstones();
    if (!news && refused.isEmpty())
        return;
    const QList<Tombstones::Row> serverStones =
        news ? writer.tombstones() : QList<Tombstones::Row>();
    const auto malformed =
        std::count_if(serverStones.cbegin(), serverStones.cend(),
                      [](const auto& stone) { return !Tombstones::isWellFormed(stone); });
    if (malformed > 0 && !m_malformedLogged)
        qCWarning(lcForward) << "the server holds" << malformed
                             << "tombstones that are not well formed: not taken";
    m_malformedLogged = malformed > 0;
    // Every address is hashed with each salt: done before the kiosk's write
    // lock is taken, and checked again under it (he may have registered
    // again meanwhile).
    QSet<qint64> candidates = refused;
    for (const qint64 id : Tombstones(*m_local).coveredPhysicians(serverStones))
        candidates.insert(id);
    QList<Tombstones::Row> fresh;
    ErasedRows erased;
    m_local->write([&] {
        fresh = ledger.learnTombstones(serverStones);
        Tombstones tombstones(*m_local);
        QList<qint64> covered;
        for (const qint64 id : std::as_const(candidates)) {
            if (tombstones.coversPhysician(id))
                covered.append(id);
        }
        erased = Erasure(*m_local).erase(covered);
        ledger.dropOrphans();
        if (erased.physicians > 0)
            ledger.oweScrub();
    });
    if (fresh.isEmpty() && erased.physicians == 0)
        return;
    qCInfo(lcForward) << "learnt" << fresh.size() << "tombstones from the server; erased"
                      << erased.physicians << "physicians," << erased.orders << "orders,"
                      << erased.consents << "consent records here";
}

void ForwardWorker::scrub(Database& database, bool& warned)
{
    // The rows are gone; a scrub that another connection blocks waits for
    // the next one, and forwarding goes on.
    try {
        Erasure(database).scrub();
        if (&database == m_local.get())
            ForwardLedger(database).scrubbed();
        warned = false;
    } catch (const CorvanaError& error) {
        if (!warned)
            qCWarning(lcForward).noquote()
                << "erased rows still leave traces in the database files until the next scrub:"
                << PersonalData::forLog(error.message(), lcForward());
        warned = true;
    }
}

void ForwardWorker::forwardUsers(ServerRefusals& refused)
{
    ForwardLedger ledger(*m_local);
    ServerWriter writer(*m_remote);
    QList<ForwardedUser> written;
    inBatches<QList<PendingUser>>(
        "physicians", [&](qint64 after) { return ledger.users(after, kUsersPerBatch); },
        [&](const QList<PendingUser>& users) { written = writer.writeUsers(users, refused); },
        [&](const QList<PendingUser>&) { ledger.markUsers(written); });
}

void ForwardWorker::forwardConsents(ServerRefusals& refused)
{
    ForwardLedger ledger(*m_local);
    ServerWriter writer(*m_remote);
    QList<PendingConsent> written;
    inBatches<QList<PendingConsent>>(
        "consent records", [&](qint64 after) { return ledger.consents(after, kUsersPerBatch); },
        [&](const QList<PendingConsent>& consents) {
            written = writer.writeConsents(consents, refused);
        },
        [&](const QList<PendingConsent>&) { ledger.markConsents(written); });
}

void ForwardWorker::forwardOrders(ServerRefusals& refused)
{
    ForwardLedger ledger(*m_local);
    ServerWriter writer(*m_remote);
    QList<PendingOrder> written;
    inBatches<QList<PendingOrder>>(
        "orders", [&](qint64 after) { return ledger.orders(after, kOrdersPerBatch); },
        [&](const QList<PendingOrder>& orders) { written = writer.writeOrders(orders, refused); },
        [&](const QList<PendingOrder>&) { ledger.markOrders(written); });
}

template <typename Rows>
void ForwardWorker::inBatches(const char* what, const std::function<Rows(qint64)>& read,
                              const std::function<void(const Rows&)>& commit,
                              const std::function<void(const Rows&)>& mark)
{
    qint64 after = 0;
    while (!stopping()) {
        const Rows rows = read(after);
        if (rows.isEmpty())
            break;
        commit(rows);
        qCDebug(lcForward) << "server committed" << rows.size() << what;
        mark(rows);
        qCDebug(lcForward) << "marked" << rows.size() << what << "forwarded";
        after = rows.last().localId;
    }
}

void ForwardWorker::countPending()
{
    if (!m_local || !m_local->isOpen())
        return;
    ForwardLedger ledger(*m_local);
    m_status.pendingUsers = ledger.pendingUsers();
    m_status.pendingOrders = ledger.pendingOrders();
}

void ForwardWorker::succeeded()
{
    m_status.lastContact = QDateTime::currentDateTimeUtc();
    if (m_status.failing)
        qCInfo(lcForward) << "forwarding to the server works again";
    m_status.failing = false;
}

void ForwardWorker::failed(const QString& reason)
{
    if (!m_status.failing)
        qCWarning(lcForward).noquote()
            << "forwarding to the server fails:" << PersonalData::forLog(reason, lcForward());
    m_status.failing = true;
}
