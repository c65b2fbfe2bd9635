#pragma once

#include "analytics/ContentHash.h"

#include <QObject>
#include <QTimer>

#include <memory>

class Database;
class EventWriter;

// The writer's side on its own thread: its connection, its timer, its hashes.
class EventWriterWorker final : public QObject
{
    Q_OBJECT

public:
    EventWriterWorker(EventWriter& writer, QString connectionString, int intervalMs);
    ~EventWriterWorker() override;

    void begin();
    void writeQueued();
    void finish();

private:
    EventWriter& m_writer;
    QString m_connectionString;
    int m_intervalMs;
    std::unique_ptr<Database> m_database;
    QTimer* m_timer = nullptr;
    ContentHash m_hashes;
};
