#include "forward/ForwardLedger.h"

#include "data/Database.h"
#include "data/YesNo.h"

#include <QDateTime>
#include <QSqlQuery>

namespace {

// A moment as stored (a QDateTime, or the ISO text SQLite keeps) as UTC;
// a text without an offset was written in UTC.
QVariant utcMoment(const QVariant& raw)
{
    if (raw.isNull())
        return QVariant(QMetaType::fromType<QDateTime>());
    QDateTime moment = raw.typeId() == QMetaType::QString
                           ? QDateTime::fromString(raw.toString(), Qt::ISODateWithMs)
                           : raw.toDateTime();
    if (!moment.isValid())
        return QVariant(QMetaType::fromType<QDateTime>());
    if (moment.timeSpec() == Qt::LocalTime)
        moment.setTimeSpec(Qt::UTC);
    return moment.toUTC();
}

} // namespace

ForwardLedger::ForwardLedger(Database& local)
    : m_local(local)
{}

void ForwardLedger::prepare()
{
    if (m_local.hasTable(QStringLiteral("ReenvioUsuarios")) &&
        m_local.hasTable(QStringLiteral("ReenvioOrders")))
        return;
    const QString moment = m_local.engine() == DatabaseEngine::SQLite ? QStringLiteral("DATETIME")
                                                                      : QStringLiteral("TIMESTAMP");
    m_local.write([&] {
        m_local.lockSchema();
        m_local.run(QStringLiteral("CREATE TABLE IF NOT EXISTS ReenvioUsuarios (IdUsuario INTEGER "
                                   "PRIMARY KEY, FechaRegistro %1, IdServidor INTEGER NOT NULL)")
                        .arg(moment));
        m_local.run(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS ReenvioOrders (IdOrder INTEGER PRIMARY KEY)"));
    });
}

QString ForwardLedger::userPending() const
{
    // A physician never forwarded, or registered again since.
    return m_local.engine() == DatabaseEngine::SQLite
               ? QStringLiteral("(r.IdUsuario IS NULL OR r.FechaRegistro IS NOT u.FechaRegistro)")
               : QStringLiteral("(r.IdUsuario IS NULL OR r.FechaRegistro IS DISTINCT FROM "
                                "u.FechaRegistro)");
}

int ForwardLedger::pendingUsers() const
{
    QSqlQuery query = m_local.prepare(
        QStringLiteral("SELECT COUNT(*) FROM Usuarios u LEFT JOIN ReenvioUsuarios r ON "
                       "r.IdUsuario = u.IdUsuario WHERE ") +
        userPending());
    m_local.exec(query);
    return query.next() ? query.value(0).toInt() : 0;
}

int ForwardLedger::pendingOrders() const
{
    QSqlQuery query = m_local.prepare(
        QStringLiteral("SELECT COUNT(*) FROM Orders o JOIN Usuarios u ON u.IdUsuario = "
                       "o.idUsuario WHERE NOT EXISTS (SELECT 1 FROM ReenvioOrders f WHERE "
                       "f.IdOrder = o.IdOrder)"));
    m_local.exec(query);
    return query.next() ? query.value(0).toInt() : 0;
}

QList<PendingUser> ForwardLedger::users(qint64 afterId, int limit) const
{
    QSqlQuery query = m_local.prepare(
        QStringLiteral(
            "SELECT u.IdUsuario, u.IdGlobal, u.Nombre, u.Apellido1, u.Apellido2, u.Email, "
            "u.especialidad, u.nEspecialidad, u.Provincia, u.nProvincia, u.Firma, "
            "u.FechaRegistro FROM Usuarios u LEFT JOIN ReenvioUsuarios r ON r.IdUsuario = "
            "u.IdUsuario WHERE u.IdUsuario > ? AND u.IdGlobal IS NOT NULL AND ") +
        userPending() + QStringLiteral(" ORDER BY u.IdUsuario LIMIT ?"));
    query.setForwardOnly(true);
    query.addBindValue(afterId);
    query.addBindValue(limit);
    m_local.exec(query);
    QList<PendingUser> users;
    while (query.next()) {
        PendingUser user;
        user.localId = query.value(0).toLongLong();
        user.idGlobal = query.value(1).toString();
        user.nombre = query.value(2);
        user.apellido1 = query.value(3);
        user.apellido2 = query.value(4);
        user.email = query.value(5);
        user.especialidad = query.value(6);
        user.nEspecialidad = query.value(7);
        user.provincia = query.value(8);
        user.nProvincia = query.value(9);
        user.firma = query.value(10);
        user.registeredRaw = query.value(11);
        user.registered = utcMoment(user.registeredRaw);
        users.append(user);
    }
    return users;
}

QList<PendingOrder> ForwardLedger::orders(qint64 afterId, int limit) const
{
    QSqlQuery query = m_local.prepare(QStringLiteral(
        "SELECT o.IdOrder, o.IdGlobal, r.IdServidor, o.Pedido, o.Enviado, o.Fecha FROM Orders o "
        "JOIN ReenvioUsuarios r ON r.IdUsuario = o.idUsuario WHERE o.IdOrder > ? AND o.IdGlobal "
        "IS NOT NULL AND NOT EXISTS (SELECT 1 FROM ReenvioOrders f WHERE f.IdOrder = o.IdOrder) "
        "ORDER BY o.IdOrder LIMIT ?"));
    query.setForwardOnly(true);
    query.addBindValue(afterId);
    query.addBindValue(limit);
    m_local.exec(query);
    QList<PendingOrder> orders;
    while (query.next()) {
        PendingOrder order;
        order.localId = query.value(0).toLongLong();
        order.idGlobal = query.value(1).toString();
        order.serverUserId = query.value(2).toLongLong();
        order.pedido = query.value(3);
        const QVariant sent = query.value(4);
        order.enviado =
            sent.isNull() ? QVariant(QMetaType::fromType<bool>()) : QVariant(YesNo::isYes(sent));
        order.fecha = utcMoment(query.value(5));
        orders.append(order);
    }
    return orders;
}

void ForwardLedger::markUsers(const QList<ForwardedUser>& users)
{
    m_local.write([&] {
        QSqlQuery mark = m_local.prepare(QStringLiteral(
            "INSERT INTO ReenvioUsuarios (IdUsuario, FechaRegistro, IdServidor) VALUES (?, ?, ?) "
            "ON CONFLICT (IdUsuario) DO UPDATE SET FechaRegistro = excluded.FechaRegistro, "
            "IdServidor = excluded.IdServidor"));
        for (const ForwardedUser& user : users) {
            mark.addBindValue(user.localId);
            mark.addBindValue(user.registeredRaw);
            mark.addBindValue(user.serverId);
            m_local.exec(mark);
        }
    });
}

void ForwardLedger::markOrders(const QList<PendingOrder>& orders)
{
    m_local.write([&] {
        QSqlQuery mark = m_local.prepare(QStringLiteral(
            "INSERT INTO ReenvioOrders (IdOrder) VALUES (?) ON CONFLICT DO NOTHING"));
        for (const PendingOrder& order : orders) {
            mark.addBindValue(order.localId);
            m_local.exec(mark);
        }
    });
}
