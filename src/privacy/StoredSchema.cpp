#include "privacy/StoredSchema.h"

#include "data/Database.h"

#include <QSqlRecord>
#include <QStringList>

bool StoredSchema::hasTable(const Database& database, const QString& table)
{
    const QStringList tables = database.handle().tables(QSql::Tables);
    return std::any_of(tables.cbegin(), tables.cend(), [&table](const QString& name) {
        return name.compare(table, Qt::CaseInsensitive) == 0;
    });
}

bool StoredSchema::hasColumn(const Database& database, const QString& table, const QString& column)
{
    if (database.engine() == DatabaseEngine::SQLite)
        return database.handle().record(table).indexOf(column) >= 0;
    // The driver looks the table's name up as written; the server keeps it
    // in lower case.
    QSqlQuery query = database.prepare(
        QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_schema = "
                       "current_schema() AND table_name = lower(?) AND column_name = lower(?)"));
    query.addBindValue(table);
    query.addBindValue(column);
    database.exec(query);
    return query.next();
}
