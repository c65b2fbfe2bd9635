#include "forward/ServerWriter.h"

#include "core/CorvanaError.h"
#include "data/Database.h"

#include <QSqlQuery>

namespace {

// Beside the schema's lock of data/Database: the same first key, ours second.
constexpr int kLockSpace = 0x436f7277;
constexpr int kForwardLock = 1;
// A forwarder whose network went silent in mid-batch loses its session
// after this, so its locks never hold back the other kiosks for long.
constexpr int kIdleSessionMs = 30000;

void bindData(QSqlQuery& query, const PendingUser& user)
{
    for (const QVariant* value :
         {&user.nombre, &user.apellido1, &user.apellido2, &user.email, &user.especialidad,
          &user.nEspecialidad, &user.provincia, &user.nProvincia, &user.firma, &user.registered})
        query.addBindValue(*value);
}

} // namespace

ServerWriter::ServerWriter(Database& server)
    : m_server(server)
{}

void ServerWriter::takeTurn()
{
    if (m_server.engine() != DatabaseEngine::PostgreSQL)
        return; // SQLite's write lock already serialises
    m_server.run(
        QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = %1").arg(kIdleSessionMs));
    m_server.run(
        QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)").arg(kLockSpace).arg(kForwardLock));
}

qint64 ServerWriter::match(const PendingUser& user)
{
    QSqlQuery query = m_server.prepare(QStringLiteral(
        "SELECT IdUsuario, 0 AS r FROM Usuarios WHERE lower(Email) = lower(?) UNION ALL SELECT "
        "IdUsuario, 1 AS r FROM Usuarios WHERE IdGlobal = ? ORDER BY 2, 1 LIMIT 1"));
    query.setForwardOnly(true);
    query.addBindValue(user.email);
    query.addBindValue(user.idGlobal);
    m_server.exec(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

qint64 ServerWriter::insert(const PendingUser& user)
{
    QSqlQuery query = m_server.prepare(QStringLiteral(
        "INSERT INTO Usuarios (Nombre, Apellido1, Apellido2, Email, especialidad, nEspecialidad, "
        "Provincia, nProvincia, Firma, FechaRegistro, IdGlobal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?) RETURNING IdUsuario"));
    bindData(query, user);
    query.addBindValue(user.idGlobal);
    m_server.exec(query);
    if (!query.next())
        throw CorvanaError(QStringLiteral("El servidor no ha devuelto el médico guardado."));
    const qint64 id = query.value(0).toLongLong();
    query.finish();
    return id;
}

void ServerWriter::update(qint64 serverId, const PendingUser& user)
{
    // A registration of unknown moment never overrides one the server has.
    if (user.registered.isNull())
        return;
    QSqlQuery query = m_server.prepare(QStringLiteral(
        "UPDATE Usuarios SET Nombre = ?, Apellido1 = ?, Apellido2 = ?, Email = ?, especialidad = "
        "?, nEspecialidad = ?, Provincia = ?, nProvincia = ?, Firma = ?, FechaRegistro = ? WHERE "
        "IdUsuario = ? AND (FechaRegistro IS NULL OR FechaRegistro < ?)"));
    bindData(query, user);
    query.addBindValue(serverId);
    query.addBindValue(user.registered);
    m_server.exec(query);
}

QList<ForwardedUser> ServerWriter::writeUsers(const QList<PendingUser>& users)
{
    QList<ForwardedUser> written;
    m_server.write([&] {
        written.clear();
        takeTurn();
        for (const PendingUser& user : users) {
            qint64 id = match(user);
            if (id > 0)
                update(id, user);
            else
                id = insert(user);
            written.append({user.localId, user.registeredRaw, id});
        }
    });
    return written;
}

void ServerWriter::writeOrders(const QList<PendingOrder>& orders)
{
    if (orders.isEmpty())
        return;
    const bool postgres = m_server.engine() == DatabaseEngine::PostgreSQL;
    const QString row = postgres
                            ? QStringLiteral("(CAST(? AS TEXT), CAST(? AS INTEGER), CAST(? AS "
                                             "TEXT), CAST(? AS BOOLEAN), CAST(? AS TIMESTAMP))")
                            : QStringLiteral("(?, ?, ?, ?, ?)");
    QStringList rows;
    rows.reserve(orders.size());
    for (qsizetype i = 0; i < orders.size(); ++i)
        rows.append(row);
    const QString sql =
        QStringLiteral("WITH v (g, u, p, e, f) AS (VALUES %1) INSERT INTO Orders (IdGlobal, "
                       "idUsuario, Pedido, Enviado, Fecha) SELECT g, u, p, e, f FROM v WHERE NOT "
                       "EXISTS (SELECT 1 FROM Orders o WHERE o.IdGlobal = v.g)")
            .arg(rows.join(QStringLiteral(", ")));
    m_server.write([&] {
        takeTurn();
        QSqlQuery query = m_server.prepare(sql);
        for (const PendingOrder& order : orders) {
            query.addBindValue(order.idGlobal);
            query.addBindValue(order.serverUserId);
            query.addBindValue(order.pedido);
            query.addBindValue(order.enviado);
            query.addBindValue(order.fecha);
        }
        m_server.exec(query);
    });
}
