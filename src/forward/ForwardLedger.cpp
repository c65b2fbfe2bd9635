#include "forward/ForwardLedger.h"

#include "data/Database.h"
#include "data/YesNo.h"
#include "privacy/ConsentRecords.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>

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
    ConsentRecords::createTable(m_local);
    Tombstones(m_local).ensureTable();
    if (m_local.hasTable(QStringLiteral("ReenvioUsuarios")) &&
        m_local.hasTable(QStringLiteral("ReenvioOrders")) &&
        m_local.hasTable(QStringLiteral("ReenvioConsentimientos")) &&
        m_local.hasTable(QStringLiteral("ReenvioOlvidados")) &&
        m_local.hasTable(QStringLiteral("ReenvioLimpieza")))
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
        m_local.run(QStringLiteral("CREATE TABLE IF NOT EXISTS ReenvioConsentimientos "
                                   "(IdConsentimiento INTEGER PRIMARY KEY, Baja TEXT)"));
        m_local.run(QStringLiteral("CREATE TABLE IF NOT EXISTS ReenvioOlvidados (Sal TEXT NOT "
                                   "NULL, Huella TEXT NOT NULL, PRIMARY KEY (Sal, Huella))"));
        m_local.run(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS ReenvioLimpieza (Pendiente INTEGER PRIMARY KEY)"));
    });
}

QString ForwardLedger::distinct(const QString& a, const QString& b) const
{
    return m_local.engine() == DatabaseEngine::SQLite
               ? QStringLiteral("%1 IS NOT %2").arg(a, b)
               : QStringLiteral("%1 IS DISTINCT FROM %2").arg(a, b);
}

QString ForwardLedger::userPending() const
{
    // A physician never forwarded, or registered again since.
    return QStringLiteral("(r.IdUsuario IS NULL OR ") +
           distinct(QStringLiteral("r.FechaRegistro"), QStringLiteral("u.FechaRegistro")) +
           QLatin1Char(')');
}

QSqlQuery ForwardLedger::page(const QString& sql, qint64 afterId, int limit) const
{
    QSqlQuery query = m_local.prepare(sql);
    query.setForwardOnly(true);
    query.addBindValue(afterId);
    query.addBindValue(limit);
    m_local.exec(query);
    return query;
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
    QSqlQuery query =
        page(QStringLiteral(
                 "SELECT u.IdUsuario, u.IdGlobal, u.Nombre, u.Apellido1, u.Apellido2, u.Email, "
                 "u.especialidad, u.nEspecialidad, u.Provincia, u.nProvincia, u.Firma, "
                 "u.FechaRegistro FROM Usuarios u LEFT JOIN ReenvioUsuarios r ON r.IdUsuario = "
                 "u.IdUsuario WHERE u.IdUsuario > ? AND u.IdGlobal IS NOT NULL AND ") +
                 userPending() + QStringLiteral(" ORDER BY u.IdUsuario LIMIT ?"),
             afterId, limit);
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

namespace {

// The owner's columns of a query that joins Usuarios u.
const QString kOwnerColumns = QStringLiteral("u.IdUsuario, u.IdGlobal, u.Email, u.FechaRegistro");

RowOwner readOwner(const QSqlQuery& query, int first)
{
    return {query.value(first).toLongLong(), query.value(first + 1).toString(),
            query.value(first + 2), utcMoment(query.value(first + 3))};
}

} // namespace

int ForwardLedger::pendingConsents() const
{
    QSqlQuery query = m_local.prepare(
        QStringLiteral("SELECT COUNT(*) FROM Consentimientos c JOIN Usuarios u ON u.IdUsuario = "
                       "c.IdUsuario LEFT JOIN ReenvioConsentimientos f ON f.IdConsentimiento = "
                       "c.IdConsentimiento WHERE f.IdConsentimiento IS NULL OR ") +
        distinct(QStringLiteral("f.Baja"), QStringLiteral("c.Baja")));
    m_local.exec(query);
    return query.next() ? query.value(0).toInt() : 0;
}

QList<PendingConsent> ForwardLedger::consents(qint64 afterId, int limit) const
{
    QSqlQuery query = page(
        QStringLiteral("SELECT c.IdConsentimiento, c.IdGlobal, c.Version, c.Huella, c.Momento, "
                       "c.Kiosco, c.Comunicaciones, c.Baja, %1 FROM Consentimientos c JOIN "
                       "Usuarios u ON u.IdUsuario = c.IdUsuario JOIN ReenvioUsuarios r ON "
                       "r.IdUsuario = u.IdUsuario LEFT JOIN ReenvioConsentimientos f ON "
                       "f.IdConsentimiento = c.IdConsentimiento WHERE c.IdConsentimiento > ? AND "
                       "(f.IdConsentimiento IS NULL OR %2) ORDER BY c.IdConsentimiento LIMIT ?")
            .arg(kOwnerColumns, distinct(QStringLiteral("f.Baja"), QStringLiteral("c.Baja"))),
        afterId, limit);
    QList<PendingConsent> consents;
    while (query.next()) {
        PendingConsent consent;
        consent.localId = query.value(0).toLongLong();
        consent.idGlobal = query.value(1).toString();
        consent.version = query.value(2);
        consent.huella = query.value(3);
        consent.momento = query.value(4);
        consent.kiosco = query.value(5);
        consent.comunicaciones = query.value(6);
        consent.baja = query.value(7);
        consent.owner = readOwner(query, 8);
        consents.append(consent);
    }
    return consents;
}

void ForwardLedger::markConsents(const QList<PendingConsent>& consents)
{
    m_local.write([&] {
        QSqlQuery mark = m_local.prepare(QStringLiteral(
            "INSERT INTO ReenvioConsentimientos (IdConsentimiento, Baja) VALUES (?, ?) ON "
            "CONFLICT (IdConsentimiento) DO UPDATE SET Baja = excluded.Baja"));
        for (const PendingConsent& consent : consents) {
            mark.addBindValue(consent.localId);
            mark.addBindValue(consent.baja);
            m_local.exec(mark);
        }
    });
}

void ForwardLedger::unmarkUsers(const QSet<qint64>& localIds)
{
    m_local.write([&] {
        QSqlQuery unmark =
            m_local.prepare(QStringLiteral("DELETE FROM ReenvioUsuarios WHERE IdUsuario = ?"));
        for (const qint64 id : localIds) {
            unmark.addBindValue(id);
            m_local.exec(unmark);
        }
    });
}

QList<Tombstones::Row> ForwardLedger::unsentTombstones() const
{
    QSqlQuery query = m_local.prepare(QStringLiteral(
        "SELECT o.Sal, o.Huella, o.Fecha FROM Olvidados o WHERE NOT EXISTS (SELECT 1 FROM "
        "ReenvioOlvidados f WHERE f.Sal = o.Sal AND f.Huella = lower(o.Huella))"));
    m_local.exec(query);
    QList<Tombstones::Row> stones;
    while (query.next())
        stones.append(
            {query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return stones;
}

void ForwardLedger::markTombstones(const QList<Tombstones::Row>& stones)
{
    m_local.write([&] {
        QSqlQuery mark = m_local.prepare(QStringLiteral(
            "INSERT INTO ReenvioOlvidados (Sal, Huella) VALUES (?, ?) ON CONFLICT DO NOTHING"));
        for (const Tombstones::Row& stone : stones) {
            mark.addBindValue(stone.salt);
            mark.addBindValue(stone.hash.toLower());
            m_local.exec(mark);
        }
    });
}

qint64 ForwardLedger::knownTombstones() const
{
    QSqlQuery query = m_local.prepare(QStringLiteral("SELECT COUNT(*) FROM ReenvioOlvidados"));
    m_local.exec(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

QList<Tombstones::Row> ForwardLedger::learnTombstones(const QList<Tombstones::Row>& serverStones)
{
    QList<Tombstones::Row> fresh;
    m_local.write([&] {
        Tombstones tombstones(m_local);
        QList<Tombstones::Row> known;
        for (const Tombstones::Row& stone : serverStones) {
            if (!Tombstones::isWellFormed(stone))
                continue;
            known.append(stone);
            if (tombstones.keep(stone))
                fresh.append(stone);
        }
        markTombstones(known);
    });
    return fresh;
}

void ForwardLedger::dropOrphans()
{
    static const char* const kOrphans[][3] = {
        {"ReenvioUsuarios", "Usuarios", "IdUsuario"},
        {"ReenvioOrders", "Orders", "IdOrder"},
        {"ReenvioConsentimientos", "Consentimientos", "IdConsentimiento"}};
    const auto orphans = [](const char* const names[3]) {
        return QStringLiteral("FROM %1 WHERE NOT EXISTS (SELECT 1 FROM %2 x WHERE x.%3 = %1.%3)")
            .arg(QLatin1String(names[0]), QLatin1String(names[1]), QLatin1String(names[2]));
    };
    // Looked for first: most runs find none and need not wait for the
    // kiosk's write lock.
    QStringList any;
    for (const auto& names : kOrphans)
        any.append(QStringLiteral("SELECT 1 ") + orphans(names));
    QSqlQuery query =
        m_local.prepare(any.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" LIMIT 1"));
    m_local.exec(query);
    if (!query.next())
        return;
    query.finish();
    m_local.write([&] {
        for (const auto& names : kOrphans)
            m_local.run(QStringLiteral("DELETE ") + orphans(names));
    });
}

QList<PendingOrder> ForwardLedger::orders(qint64 afterId, int limit) const
{
    QSqlQuery query = page(
        QStringLiteral("SELECT o.IdOrder, o.IdGlobal, o.Pedido, o.Enviado, o.Fecha, %1 FROM "
                       "Orders o JOIN Usuarios u ON u.IdUsuario = o.idUsuario JOIN "
                       "ReenvioUsuarios r ON r.IdUsuario = u.IdUsuario WHERE o.IdOrder > ? AND "
                       "o.IdGlobal IS NOT NULL AND NOT EXISTS (SELECT 1 FROM ReenvioOrders f "
                       "WHERE f.IdOrder = o.IdOrder) ORDER BY o.IdOrder LIMIT ?")
            .arg(kOwnerColumns),
        afterId, limit);
    QList<PendingOrder> orders;
    while (query.next()) {
        PendingOrder order;
        order.localId = query.value(0).toLongLong();
        order.idGlobal = query.value(1).toString();
        order.pedido = query.value(2);
        const QVariant sent = query.value(3);
        order.enviado =
            sent.isNull() ? QVariant(QMetaType::fromType<bool>()) : QVariant(YesNo::isYes(sent));
        order.fecha = utcMoment(query.value(4));
        order.owner = readOwner(query, 5);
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

void ForwardLedger::oweScrub()
{
    m_local.run(QStringLiteral(
        "INSERT INTO ReenvioLimpieza (Pendiente) VALUES (1) ON CONFLICT DO NOTHING"));
}

bool ForwardLedger::scrubOwed() const
{
    QSqlQuery query = m_local.prepare(QStringLiteral("SELECT 1 FROM ReenvioLimpieza"));
    m_local.exec(query);
    return query.next();
}

void ForwardLedger::scrubbed()
{
    m_local.write([&] { m_local.run(QStringLiteral("DELETE FROM ReenvioLimpieza")); });
}
