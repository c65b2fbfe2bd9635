#include "forward/ForwardWorker.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "core/PersonalData.h"
#include "data/Database.h"
#include "data/GlobalIdentity.h"
#include "forward/ForwardLedger.h"
#include "forward/ServerWriter.h"

#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

constexpr int kDefaultIntervalSeconds = 30;
[[maybe_unused]] constexpr int kBackgroundNice = 10;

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
#ifdef Q_OS_LINUX
    // Background work: the screen thread comes first when both want a core.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice);
#endif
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
    m_remote = std::move(remote);
}

void ForwardWorker::run()
{
    openLocal();
    // Rows stored by an older program on this database get their identity.
    GlobalIdentity::fillMissing(*m_local);
    countPending();
    openServer();
    if (m_status.pendingUsers > 0)
        forwardUsers();
    if (m_status.pendingOrders > 0 && !stopping())
        forwardOrders();
    if (m_status.pendingUsers == 0 && m_status.pendingOrders == 0) {
        // Nothing to write: a word with the server says it is reachable.
        QSqlQuery ping = m_remote->prepare(QStringLiteral("SELECT 1"));
        m_remote->exec(ping);
    }
}

void ForwardWorker::forwardUsers()
{
    ForwardLedger ledger(*m_local);
    ServerWriter writer(*m_remote);
    QList<ForwardedUser> written;
    inBatches<QList<PendingUser>>(
        "physicians", [&](qint64 after) { return ledger.users(after, kUsersPerBatch); },
        [&](const QList<PendingUser>& users) { written = writer.writeUsers(users); },
        [&](const QList<PendingUser>&) { ledger.markUsers(written); });
}

void ForwardWorker::forwardOrders()
{
    ForwardLedger ledger(*m_local);
    ServerWriter writer(*m_remote);
    inBatches<QList<PendingOrder>>(
        "orders", [&](qint64 after) { return ledger.orders(after, kOrdersPerBatch); },
        [&](const QList<PendingOrder>& orders) { writer.writeOrders(orders); },
        [&](const QList<PendingOrder>& orders) { ledger.markOrders(orders); });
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
