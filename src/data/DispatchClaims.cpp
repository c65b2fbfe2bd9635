/*
 * Keeps one dispatcher's claims as rows of EnviosEnCurso whose Hasta is an expiry in epoch
 * seconds, read from the database's clock. claim() takes a physician in one upsert that succeeds
 * only for a free, expired or already-owned row. renew() pushes Hasta forward, and release()
 * deletes the row. Each call is one statement through Database::exec, which throws on failure.
 */
#include "data/DispatchClaims.h"

#include "data/Database.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QUuid>

// A random part is added so that two processes on one host, or a later process that reuses a pid,
// never share an owner.
DispatchClaims::DispatchClaims(Database& database)
    : m_database(database)
    , m_owner(QStringLiteral("%1/%2/%3")
                  .arg(QSysInfo::machineHostName())
                  .arg(QCoreApplication::applicationPid())
                  .arg(QUuid::createUuid().toString(QUuid::Id128).left(12)))
{}

QString DispatchClaims::now() const
{
    // The database's clock, the one every dispatcher of it shares.
    return m_database.engine() == DatabaseEngine::SQLite
               ? QStringLiteral("CAST(strftime('%s', 'now') AS INTEGER)")
               : QStringLiteral("CAST(EXTRACT(EPOCH FROM clock_timestamp()) AS BIGINT)");
}

bool DispatchClaims::claim(qint64 physician)
{
    // The conflict update applies only to our own row or an expired one; otherwise nothing
    // changes. For example, with a lifetime of 600 and a claim taken at 1000, Hasta is 1600.
    // Another dispatcher at 1500 gets 0 rows but takes the claim at 1601.
    QSqlQuery query = m_database.prepare(
        QStringLiteral("INSERT INTO EnviosEnCurso (IdUsuario, Despachador, Hasta) VALUES (?, ?, "
                       "%1 + ?) ON CONFLICT (IdUsuario) DO UPDATE SET Despachador = "
                       "excluded.Despachador, Hasta = excluded.Hasta WHERE "
                       "EnviosEnCurso.Despachador = excluded.Despachador OR EnviosEnCurso.Hasta "
                       "< %1")
            .arg(now()));
    query.addBindValue(physician);
    query.addBindValue(m_owner);
    query.addBindValue(m_lifetimeSeconds);
    m_database.exec(query);
    return query.numRowsAffected() == 1;
}

bool DispatchClaims::renew(qint64 physician)
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("UPDATE EnviosEnCurso SET Hasta = %1 + ? WHERE IdUsuario = ? AND "
                       "Despachador = ?")
            .arg(now()));
    query.addBindValue(m_lifetimeSeconds);
    query.addBindValue(physician);
    query.addBindValue(m_owner);
    m_database.exec(query);
    // Returns false when the row is gone or was taken over after it expired.
    return query.numRowsAffected() == 1;
}

void DispatchClaims::release(qint64 physician)
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("DELETE FROM EnviosEnCurso WHERE IdUsuario = ? AND Despachador = ?"));
    query.addBindValue(physician);
    query.addBindValue(m_owner);
    // Matching the owner means a claim already taken over by another dispatcher is left alone.
    m_database.exec(query);
}
