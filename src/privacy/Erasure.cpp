#include "privacy/Erasure.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "data/Database.h"
#include "privacy/PhysicianRows.h"
#include "privacy/ServerTurn.h"
#include "privacy/Tombstones.h"

#include <QStringList>

Erasure::Erasure(Database& database)
    : m_database(database)
{}

void Erasure::execute(const QString& sql)
{
    // Neither PRAGMA nor VACUUM is prepared by every driver.
    QSqlQuery query(m_database.handle());
    if (!query.exec(sql))
        throw CorvanaError(m_database.describe(query.lastError()));
}

int Erasure::deleteRows(const QString& sql, qint64 id)
{
    QSqlQuery query = m_database.prepare(sql);
    query.addBindValue(id);
    m_database.exec(query);
    return query.numRowsAffected();
}

ErasedRows Erasure::erase(const QList<qint64>& ids)
{
    ErasedRows erased;
    if (ids.isEmpty())
        return erased;
    if (m_database.engine() == DatabaseEngine::SQLite)
        execute(QStringLiteral("PRAGMA secure_delete = ON"));
    const bool consents = m_database.hasTable(QStringLiteral("Consentimientos"));
    m_database.write([&] {
        ServerTurn::take(m_database);
        for (const qint64 id : ids) {
            if (consents)
                erased.consents += deleteRows(
                    QStringLiteral("DELETE FROM Consentimientos WHERE IdUsuario = ?"), id);
            erased.orders +=
                deleteRows(QStringLiteral("DELETE FROM Orders WHERE idUsuario = ?"), id);
            deleteRows(QStringLiteral("DELETE FROM EnviosEnCurso WHERE IdUsuario = ?"), id);
            erased.physicians +=
                deleteRows(QStringLiteral("DELETE FROM Usuarios WHERE IdUsuario = ?"), id);
        }
    });
    qCInfo(lcPrivacy) << "erased" << erased.physicians << "physicians," << erased.orders
                      << "orders," << erased.consents << "consent records";
    return erased;
}

void Erasure::scrub()
{
    if (m_database.engine() == DatabaseEngine::PostgreSQL) {
        QStringList tables{QStringLiteral("Usuarios"), QStringLiteral("Orders"),
                           QStringLiteral("EnviosEnCurso")};
        if (m_database.hasTable(QStringLiteral("Consentimientos")))
            tables.append(QStringLiteral("Consentimientos"));
        for (const QString& table : std::as_const(tables))
            execute(QStringLiteral("VACUUM ") + table);
        qCInfo(lcPrivacy) << "vacuumed" << tables.size() << "tables";
        return;
    }
    // The rebuilt file goes through the log, and the checkpoint writes it
    // over the old pages and empties the log.
    execute(QStringLiteral("VACUUM"));
    QSqlQuery checkpoint(m_database.handle());
    if (!checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
        throw CorvanaError(m_database.describe(checkpoint.lastError()));
    const bool busy = checkpoint.next() && checkpoint.value(0).toInt() != 0;
    checkpoint.finish();
    if (busy)
        throw CorvanaError(QStringLiteral(
            "Los datos se han borrado, pero otro programa tiene abierta la base de datos, y su "
            "diario (el archivo -wal) puede guardar aún restos de ellos. Repita la orden cuando "
            "esté cerrado."));
    qCInfo(lcPrivacy) << "database file vacuumed and its log emptied";
}

std::optional<ErasedRows> Erasure::forget(const QString& email)
{
    Tombstones tombstones(m_database);
    tombstones.ensureTable();
    const QList<qint64> ids = PhysicianRows::find(m_database, email);
    const bool forgotten = tombstones.forgottenAt(email).has_value();
    if (ids.isEmpty() && !forgotten)
        return std::nullopt;
    ErasedRows erased;
    if (!ids.isEmpty())
        m_database.write([&] {
            erased = erase(ids);
            tombstones.add(email);
        });
    scrub();
    return erased;
}
