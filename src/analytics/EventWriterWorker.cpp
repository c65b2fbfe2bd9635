/*
 * Does the writer's database work on its own thread. begin starts a timer that calls writeQueued
 * every interval; writeQueued takes the queue, opens a connection and the table on first use,
 * fills missing content hashes and stores the batch, then emits written or failed on the writer.
 * finish stops the timer, writes once more and closes the connection.
 */
#include "analytics/EventWriterWorker.h"

#include "analytics/AnalyticsLogging.h"
#include "analytics/EventStore.h"
#include "analytics/EventWriter.h"
#include "core/CorvanaError.h"
#include "data/Database.h"

EventWriterWorker::EventWriterWorker(EventWriter& writer, QString connectionString, int intervalMs)
    : m_writer(writer)
    , m_connectionString(std::move(connectionString))
    , m_intervalMs(intervalMs)
{}

EventWriterWorker::~EventWriterWorker() = default;

void EventWriterWorker::begin()
{
    // Created here, on the worker's thread after the move, so its timeouts run on that thread.
    m_timer = new QTimer(this);
    m_timer->setInterval(m_intervalMs);
    connect(m_timer, &QTimer::timeout, this, &EventWriterWorker::writeQueued);
    m_timer->start();
}

void EventWriterWorker::writeQueued()
{
    QList<AnalyticsEvent> batch = m_writer.take();
    if (batch.isEmpty())
        return;
    try {
        // The connection is opened lazily and kept only once open and ensureTable both succeed.
        if (!m_database) {
            auto database = std::make_unique<Database>();
            database->setConnectionString(m_connectionString);
            database->open();
            EventStore(*database).ensureTable();
            m_database = std::move(database);
        }
        // Only events naming a file and still lacking a hash are hashed, on this thread rather
        // than the screen's.
        for (AnalyticsEvent& event : batch)
            if (!event.file.isEmpty() && event.sha256.isEmpty())
                event.sha256 = m_hashes.of(event.file);
        EventStore(*m_database).store(batch);
        emit m_writer.written(static_cast<int>(batch.size()));
    } catch (const CorvanaError& error) {
        qCWarning(lcAnalytics) << "analytics events not written yet:" << error.message();
        // The connection is dropped after any failure, so the next batch opens a new one.
        m_database.reset();
        const QString message = error.message();
        m_writer.putBack(std::move(batch));
        emit m_writer.failed(message);
    }
}

void EventWriterWorker::finish()
{
    if (m_timer)
        m_timer->stop();
    writeQueued();
    m_database.reset();
}
