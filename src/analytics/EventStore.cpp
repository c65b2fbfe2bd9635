/*
 * Keeps analytics events in the Eventos table through Database. ensureTable creates the table with
 * indexes on date and on visit; store inserts a batch in one write and skips ids already present;
 * purge erases by date; all reads every row back into AnalyticsEvent. Empty text fields are stored
 * as NULL and read back as empty strings, and a duration of -1 is stored as NULL and read back as
 * -1.
 */
#include "analytics/EventStore.h"

#include "data/Database.h"

EventStore::EventStore(Database& database)
    : m_database(database)
{}

void EventStore::ensureTable()
{
    // No write when the table exists; the IF NOT EXISTS clauses still cover two connections
    // creating it at the same time.
    if (m_database.hasTable(QStringLiteral("Eventos")))
        return;
    m_database.write([&] {
        m_database.lockSchema();
        // Fecha is 19 characters, the length of "yyyy-MM-dd HH:mm:ss", so text order equals time
        // order, which purge and all rely on.
        m_database.run(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS Eventos (Id VARCHAR(36) PRIMARY KEY, "
            "Visita VARCHAR(36) NOT NULL, Puesto VARCHAR(255) NOT NULL, Fecha VARCHAR(19) NOT "
            "NULL, Tipo VARCHAR(16) NOT NULL, Nombre VARCHAR(255), Detalle VARCHAR(255), "
            "Fichero VARCHAR(1024), Huella VARCHAR(64), Duracion BIGINT)"));
        m_database.run(
            QStringLiteral("CREATE INDEX IF NOT EXISTS EventosFecha ON Eventos (Fecha)"));
        m_database.run(
            QStringLiteral("CREATE INDEX IF NOT EXISTS EventosVisita ON Eventos (Visita)"));
    });
}

namespace {

QVariant textOrNull(const QString& text)
{
    // A null QVariant of string type, so the column receives NULL rather than an empty string.
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

} // namespace

void EventStore::store(const QList<AnalyticsEvent>& events)
{
    if (events.isEmpty())
        return;
    // INSERT OR IGNORE on SQLite and ON CONFLICT (Id) DO NOTHING elsewhere both skip a row whose
    // Id exists, so a batch stored again is not counted twice.
    const QString verb = m_database.engine() == DatabaseEngine::SQLite
                             ? QStringLiteral("INSERT OR IGNORE INTO")
                             : QStringLiteral("INSERT INTO");
    const QString tail = m_database.engine() == DatabaseEngine::SQLite
                             ? QString()
                             : QStringLiteral(" ON CONFLICT (Id) DO NOTHING");
    m_database.write([&] {
        QSqlQuery insert = m_database.prepare(
            verb +
            QStringLiteral(" Eventos (Id, Visita, Puesto, Fecha, Tipo, Nombre, Detalle, Fichero, "
                           "Huella, Duracion) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)") +
            tail);
        // One prepared statement is reused; the ten binds follow the column order, and exec runs
        // it once per event.
        for (const AnalyticsEvent& e : events) {
            insert.addBindValue(e.id);
            insert.addBindValue(e.visitId);
            insert.addBindValue(e.stand);
            insert.addBindValue(e.when);
            insert.addBindValue(e.kind);
            insert.addBindValue(textOrNull(e.name));
            insert.addBindValue(textOrNull(e.detail));
            insert.addBindValue(textOrNull(e.file));
            insert.addBindValue(textOrNull(e.sha256));
            // A duration of -1 becomes a NULL of integer type.
            insert.addBindValue(e.durationMs < 0 ? QVariant(QMetaType(QMetaType::LongLong))
                                                 : QVariant(e.durationMs));
            m_database.exec(insert);
        }
    });
}

int EventStore::purge(int days, const QDateTime& now)
{
    // The limit uses the same text format as Fecha, so rows strictly earlier than now minus days
    // go and a row exactly at the limit stays.
    const QString limit = now.addDays(-days).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    int erased = 0;
    m_database.write([&] {
        QSqlQuery remove =
            m_database.prepare(QStringLiteral("DELETE FROM Eventos WHERE Fecha < ?"));
        remove.addBindValue(limit);
        m_database.exec(remove);
        // Read inside the write, right after the delete ran.
        erased = remove.numRowsAffected();
    });
    return erased;
}

QList<AnalyticsEvent> EventStore::all()
{
    QSqlQuery rows = m_database.prepare(
        QStringLiteral("SELECT Id, Visita, Puesto, Fecha, Tipo, Nombre, Detalle, Fichero, Huella, "
                       "Duracion FROM Eventos ORDER BY Fecha, Id"));
    m_database.exec(rows);
    QList<AnalyticsEvent> events;
    while (rows.next()) {
        AnalyticsEvent e;
        e.id = rows.value(0).toString();
        e.visitId = rows.value(1).toString();
        e.stand = rows.value(2).toString();
        e.when = rows.value(3).toString();
        e.kind = rows.value(4).toString();
        e.name = rows.value(5).toString();
        e.detail = rows.value(6).toString();
        e.file = rows.value(7).toString();
        e.sha256 = rows.value(8).toString();
        // A NULL duration comes back as -1.
        e.durationMs = rows.value(9).isNull() ? -1 : rows.value(9).toLongLong();
        events.append(e);
    }
    return events;
}
