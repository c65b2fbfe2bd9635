#pragma once

#include "analytics/AnalyticsEvent.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

class EventWriterWorker;

// Writes analytics events to the database in batches on a thread of its own,
// with a connection of its own: the screen thread only queues (add()). The
// queue is written every interval and once more when the writer stops.
// Content files are hashed there too.
class EventWriter final : public QObject
{
    Q_OBJECT

public:
    // connectionString: the kiosk's database, as data/Database takes it.
    explicit EventWriter(QString connectionString, int intervalMs = 2000,
                         QObject* parent = nullptr);
    ~EventWriter() override;

    void start();
    // Writes what is queued and ends the thread.
    void stop();
    // Queues an event; cheap and safe from any thread.
    void add(AnalyticsEvent event);
    // Writes what is queued now (asked from any thread, done on the writer's).
    void flush();

signals:
    // After each batch: how many events were written.
    void written(int events);
    // A batch could not be written; it stays queued for the next try.
    void failed(const QString& message);

private:
    friend class EventWriterWorker;
    QList<AnalyticsEvent> take();
    void putBack(QList<AnalyticsEvent> events);

    QString m_connectionString;
    int m_intervalMs;
    QMutex m_mutex;
    QList<AnalyticsEvent> m_queue;
    QThread m_thread;
    EventWriterWorker* m_worker = nullptr;
};
