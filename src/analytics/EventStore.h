#pragma once

#include "analytics/AnalyticsEvent.h"

#include <QDateTime>
#include <QList>

class Database;

// The table Eventos of the kiosk's database: the visits' analytics events,
// one row each, keyed by the event's UUID (a row stored twice is kept once).
class EventStore final
{
public:
    explicit EventStore(Database& database);

    // Creates the table and its indexes when they are missing.
    void ensureTable();
    // Stores the events in one write; those already stored are skipped.
    void store(const QList<AnalyticsEvent>& events);
    // Erases events older than the given days; gives how many went.
    int purge(int days, const QDateTime& now = QDateTime::currentDateTime());
    // Every stored event, oldest first (tests and the export).
    QList<AnalyticsEvent> all();

private:
    Database& m_database;
};
