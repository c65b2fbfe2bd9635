/*
 * Collects events from any thread in a mutex-guarded queue and leaves the database work to a
 * worker on its own thread. start creates the worker once and runs its begin when the thread
 * starts; stop waits for the worker's final write, then ends the thread and deletes the worker.
 * The worker takes the whole queue each time and, on failure, puts the batch back ahead of newer
 * events.
 */
#include "analytics/EventWriter.h"

#include "analytics/AnalyticsLogging.h"
#include "analytics/EventWriterWorker.h"

#include <QMutexLocker>

namespace {

// Beyond this, while the database refuses every batch, the oldest go.
constexpr qsizetype kQueueLimit = 100000;

} // namespace

EventWriter::EventWriter(QString connectionString, int intervalMs, QObject* parent)
    : QObject(parent)
    , m_connectionString(std::move(connectionString))
    , m_intervalMs(intervalMs)
{
    m_thread.setObjectName(QStringLiteral("corvana-analytics"));
}

EventWriter::~EventWriter()
{
    stop();
}

void EventWriter::start()
{
    if (m_worker)
        return;
    m_worker = new EventWriterWorker(*this, m_connectionString, m_intervalMs);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::started, m_worker, &EventWriterWorker::begin);
    m_thread.start();
}

void EventWriter::stop()
{
    if (!m_worker)
        return;
    // Blocks until finish has run on the writer's thread, so the last queued events are written
    // before the thread quits.
    QMetaObject::invokeMethod(m_worker, &EventWriterWorker::finish, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
    m_worker = nullptr;
}

void EventWriter::add(AnalyticsEvent event)
{
    const QMutexLocker lock(&m_mutex);
    m_queue.append(std::move(event));
}

void EventWriter::flush()
{
    // Queued, so the write runs later on the worker's thread; before start or after stop nothing
    // happens.
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, &EventWriterWorker::writeQueued, Qt::QueuedConnection);
}

QList<AnalyticsEvent> EventWriter::take()
{
    const QMutexLocker lock(&m_mutex);
    // Hands over the whole queue and leaves it empty.
    return std::exchange(m_queue, {});
}

void EventWriter::putBack(QList<AnalyticsEvent> events)
{
    const QMutexLocker lock(&m_mutex);
    // The failed batch goes first and events added meanwhile after it, so the order of events is
    // kept.
    events.append(std::move(m_queue));
    if (events.size() > kQueueLimit) {
        qCWarning(lcAnalytics) << "analytics queue full; oldest events dropped:"
                               << events.size() - kQueueLimit;
        // The newest kQueueLimit remain: with 100250 queued, the first 250 are dropped.
        events.remove(0, events.size() - kQueueLimit);
    }
    m_queue = std::move(events);
}
