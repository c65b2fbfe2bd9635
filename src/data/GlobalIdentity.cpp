#include "data/GlobalIdentity.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "data/Database.h"

#include <QSqlQuery>
#include <QUuid>

namespace {

struct Column
{
    const char* table;
    const char* name;
    bool moment;
};

constexpr Column kColumns[] = {{"Usuarios", "IdGlobal", false},
                               {"Usuarios", "FechaRegistro", true},
                               {"Orders", "IdGlobal", false}};

// A version 4 UUID made by the database, one per row.
QString newIdSql(const Database& database)
{
    if (database.engine() == DatabaseEngine::PostgreSQL)
        return QStringLiteral("gen_random_uuid()::text");
    return QStringLiteral(
        "lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "
        "substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), "
        "1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))");
}

bool anyMissing(const Database& database)
{
    for (const Column& column : kColumns) {
        if (!database.hasColumn(QLatin1String(column.table), QLatin1String(column.name)))
            return true;
    }
    return false;
}

bool anyWithoutId(Database& database, const QString& table)
{
    QSqlQuery query = database.prepare(
        QStringLiteral("SELECT 1 FROM %1 WHERE IdGlobal IS NULL LIMIT 1").arg(table));
    query.setForwardOnly(true);
    database.exec(query);
    return query.next();
}

} // namespace

QString GlobalIdentity::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

void GlobalIdentity::upgrade(Database& database)
{
    const bool sqlite = database.engine() == DatabaseEngine::SQLite;
    if (anyMissing(database)) {
        database.write([&] {
            database.lockSchema();
            // Another kiosk may have added them while this one waited.
            for (const Column& column : kColumns) {
                const QString table = QLatin1String(column.table);
                const QString name = QLatin1String(column.name);
                if (database.hasColumn(table, name))
                    continue;
                const QString type = !column.moment ? QStringLiteral("TEXT")
                                     : sqlite       ? QStringLiteral("DATETIME")
                                                    : QStringLiteral("TIMESTAMP");
                database.run(
                    QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, name, type));
                qCInfo(lcData).noquote() << "added column" << table + QLatin1Char('.') + name;
            }
        });
    }
    fillMissing(database);
    // One row per identity; a login that may not make indexes works on
    // without them.
    for (const QString& table : {QStringLiteral("Usuarios"), QStringLiteral("Orders")}) {
        const QString index = QStringLiteral("UX_%1_IdGlobal").arg(table);
        if (database.hasIndex(index))
            continue;
        try {
            database.write([&] {
                database.lockSchema();
                database.run(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (IdGlobal)")
                                 .arg(index, table));
            });
        } catch (const CorvanaError& error) {
            qCWarning(lcData).noquote() << "No index" << index << ":" << error.message();
        }
    }
}

void GlobalIdentity::fillMissing(Database& database)
{
    for (const QString& table : {QStringLiteral("Usuarios"), QStringLiteral("Orders")}) {
        if (!anyWithoutId(database, table))
            continue;
        database.write([&] {
            QSqlQuery fill = database.prepare(
                QStringLiteral("UPDATE %1 SET IdGlobal = %2 WHERE IdGlobal IS NULL")
                    .arg(table, newIdSql(database)));
            database.exec(fill);
            qCInfo(lcData).noquote()
                << "gave" << fill.numRowsAffected() << "rows of" << table << "their identity";
        });
    }
}

void GlobalIdentity::stampRegistration(Database& database, int userId, const QDateTime& when)
{
    QSqlQuery stamp = database.prepare(
        QStringLiteral("UPDATE Usuarios SET FechaRegistro = ?, IdGlobal = COALESCE(IdGlobal, ?) "
                       "WHERE IdUsuario = ?"));
    stamp.addBindValue(when.toUTC());
    stamp.addBindValue(newId());
    stamp.addBindValue(userId);
    database.exec(stamp);
}
