#include "forward/ServerWriter.h"

#include "core/CorvanaError.h"
#include "data/Database.h"
#include "privacy/ConsentRecords.h"
#include "privacy/Erasure.h"
#include "privacy/ServerTurn.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>

namespace {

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

// A value as libpq takes it: text, or a null QByteArray for NULL.
QByteArray asText(const QVariant& value)
{
    if (value.isNull())
        return {};
    QByteArray bytes = value.typeId() == QMetaType::QDateTime
                           ? value.toDateTime().toUTC().toString(Qt::ISODateWithMs).toUtf8()
                           : value.toString().toUtf8();
    return bytes.isNull() ? QByteArray("") : bytes;
}

} // namespace

ServerWriter::ServerWriter(Database& server)
    : m_server(server)
{}

void ServerWriter::prepare()
{
    if (m_server.hasTable(QStringLiteral("Olvidados")) &&
        m_server.hasTable(QStringLiteral("Consentimientos")))
        return;
    m_server.write([&] {
        m_server.lockSchema();
        Tombstones(m_server).ensureTable();
        ConsentRecords::createTable(m_server);
    });
}

void ServerWriter::takeTurn()
{
    if (m_server.engine() != DatabaseEngine::PostgreSQL)
        return; // SQLite's write lock already serialises
    m_server.run(
        QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = %1").arg(kIdleSessionMs));
    ServerTurn::take(m_server);
}

QString ServerWriter::castRow(const QStringList& types) const
{
    // PostgreSQL gives parameters in a VALUES list no type of their own.
    QStringList values;
    for (const QString& type : types)
        values.append(m_server.engine() == DatabaseEngine::PostgreSQL
                          ? QStringLiteral("CAST(? AS %1)").arg(type)
                          : QStringLiteral("?"));
    return QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QList<qint64> ServerWriter::matchAll(const QList<PendingUser>& users)
{
    QList<std::pair<QVariant, QString>> keys;
    keys.reserve(users.size());
    for (const PendingUser& user : users)
        keys.append({user.email, user.idGlobal});
    return matchAll(keys);
}

// Each physician's server row: the one with his e-mail, else the one with
// his identity, else none (0).
QList<qint64> ServerWriter::matchAll(const QList<std::pair<QVariant, QString>>& keys)
{
    const QString row =
        castRow({QStringLiteral("INTEGER"), QStringLiteral("TEXT"), QStringLiteral("TEXT")});
    QStringList rows;
    for (qsizetype i = 0; i < keys.size(); ++i)
        rows.append(row);
    QSqlQuery query = m_server.prepare(
        QStringLiteral("WITH x (i, e, g) AS (VALUES %1) SELECT x.i, COALESCE((SELECT "
                       "MIN(u.IdUsuario) FROM Usuarios u WHERE lower(u.Email) = lower(x.e)), "
                       "(SELECT MIN(u.IdUsuario) FROM Usuarios u WHERE u.IdGlobal = x.g), 0) "
                       "FROM x")
            .arg(rows.join(QStringLiteral(", "))));
    query.setForwardOnly(true);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        query.addBindValue(static_cast<int>(i));
        query.addBindValue(keys[i].first);
        query.addBindValue(keys[i].second);
    }
    m_server.exec(query);
    QList<qint64> ids(keys.size(), 0);
    while (query.next()) {
        const qsizetype i = query.value(0).toInt();
        if (i >= 0 && i < ids.size())
            ids[i] = query.value(1).toLongLong();
    }
    return ids;
}

// New rows, by identity -> the server's IdUsuario.
QHash<QString, qint64> ServerWriter::insertAll(const QList<const PendingUser*>& users)
{
    QHash<QString, qint64> ids;
    if (users.isEmpty())
        return ids;
    const QString columns = QStringLiteral(
        "INSERT INTO Usuarios (Nombre, Apellido1, Apellido2, Email, especialidad, nEspecialidad, "
        "Provincia, nProvincia, Firma, FechaRegistro, IdGlobal) VALUES ");
    constexpr int kColumns = 11;
    constexpr int kFirma = 8;
    QStringList rows;
    for (qsizetype i = 0; i < users.size(); ++i) {
        QStringList marks;
        for (int c = 1; c <= kColumns; ++c)
            marks.append(m_server.engine() == DatabaseEngine::PostgreSQL
                             ? QStringLiteral("$%1").arg(i * kColumns + c)
                             : QStringLiteral("?"));
        rows.append(QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    const QString sql = columns + rows.join(QStringLiteral(", ")) +
                        QStringLiteral(" RETURNING IdGlobal, IdUsuario");
    if (m_server.engine() == DatabaseEngine::PostgreSQL) {
        // The signatures go as bytes, not as text for the server to scan.
        QList<QByteArray> values;
        QList<bool> binary;
        for (const PendingUser* user : users) {
            for (const QVariant* value :
                 {&user->nombre, &user->apellido1, &user->apellido2, &user->email,
                  &user->especialidad, &user->nEspecialidad, &user->provincia, &user->nProvincia,
                  &user->firma, &user->registered}) {
                binary.append(binary.size() % kColumns == kFirma);
                values.append(binary.last() && !value->isNull() ? value->toByteArray()
                                                                : asText(*value));
            }
            values.append(user->idGlobal.toUtf8());
            binary.append(false);
        }
        for (const QList<QByteArray>& row : m_server.execParams(sql.toUtf8(), values, binary))
            ids.insert(QString::fromUtf8(row.value(0)), row.value(1).toLongLong());
    } else {
        QSqlQuery query = m_server.prepare(sql);
        query.setForwardOnly(true);
        for (const PendingUser* user : users) {
            bindData(query, *user);
            query.addBindValue(user->idGlobal);
        }
        m_server.exec(query);
        while (query.next())
            ids.insert(query.value(0).toString(), query.value(1).toLongLong());
    }
    if (ids.size() != users.size())
        throw CorvanaError(QStringLiteral("El servidor no ha devuelto los médicos guardados."));
    return ids;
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

QHash<qint64, qint64> ServerWriter::resolveOwners(const QList<const RowOwner*>& owners,
                                                  ServerRefusals& refused)
{
    QHash<qint64, qint64> ids;
    Tombstones tombstones(m_server);
    tombstones.hold();
    QList<const RowOwner*> wanted;
    QList<std::pair<QVariant, QString>> keys;
    for (const RowOwner* owner : owners) {
        if (ids.contains(owner->localId) || refused.forgotten.contains(owner->localId) ||
            refused.gone.contains(owner->localId))
            continue;
        if (tombstones.covers(owner->email.toString(), owner->registered.toDateTime())) {
            refused.forgotten.insert(owner->localId);
            continue;
        }
        ids.insert(owner->localId, 0);
        wanted.append(owner);
        keys.append({owner->email, owner->idGlobal});
    }
    if (keys.isEmpty())
        return ids;
    const QList<qint64> found = matchAll(keys);
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (found[i] > 0) {
            ids[wanted[i]->localId] = found[i];
        } else {
            ids.remove(wanted[i]->localId);
            refused.gone.insert(wanted[i]->localId);
        }
    }
    return ids;
}

QList<ForwardedUser> ServerWriter::writeUsers(const QList<PendingUser>& forwarded,
                                              ServerRefusals& refused)
{
    QList<ForwardedUser> written;
    if (forwarded.isEmpty())
        return written;
    m_server.write([&] {
        takeTurn();
        // A forgotten physician is not taken back, unless he registered
        // again after he was forgotten.
        Tombstones tombstones(m_server);
        tombstones.hold();
        QList<PendingUser> users;
        for (const PendingUser& user : forwarded) {
            if (tombstones.covers(user.email.toString(), user.registered.toDateTime()))
                refused.forgotten.insert(user.localId);
            else
                users.append(user);
        }
        written.clear();
        if (users.isEmpty())
            return;
        const QList<qint64> matched = matchAll(users);
        // One e-mail twice among the new ones: the first is stored, the
        // second matches it.
        QList<const PendingUser*> fresh;
        QSet<QString> freshEmails;
        QList<qsizetype> later;
        for (qsizetype i = 0; i < users.size(); ++i) {
            if (matched[i] > 0)
                continue;
            const QString email = users[i].email.toString().toLower();
            if (freshEmails.contains(email)) {
                later.append(i);
                continue;
            }
            freshEmails.insert(email);
            fresh.append(&users[i]);
        }
        const QHash<QString, qint64> inserted = insertAll(fresh);
        QList<qint64> ids = matched;
        for (qsizetype i = 0; i < users.size(); ++i) {
            if (ids[i] == 0)
                ids[i] = inserted.value(users[i].idGlobal);
        }
        if (!later.isEmpty()) {
            const QList<qint64> again = matchAll(users);
            for (const qsizetype i : later)
                ids[i] = again[i];
        }
        for (qsizetype i = 0; i < users.size(); ++i) {
            if (ids[i] <= 0)
                throw CorvanaError(
                    QStringLiteral("El servidor no ha devuelto un médico guardado."));
            if (matched[i] > 0 || later.contains(i))
                update(ids[i], users[i]);
            written.append({users[i].localId, users[i].registeredRaw, ids[i]});
        }
    });
    return written;
}

QList<PendingOrder> ServerWriter::writeOrders(const QList<PendingOrder>& orders,
                                              ServerRefusals& refused)
{
    QList<PendingOrder> stored;
    if (orders.isEmpty())
        return stored;
    const QString row =
        castRow({QStringLiteral("TEXT"), QStringLiteral("INTEGER"), QStringLiteral("TEXT"),
                 QStringLiteral("BOOLEAN"), QStringLiteral("TIMESTAMP")});
    m_server.write([&] {
        takeTurn();
        QList<const RowOwner*> owners;
        for (const PendingOrder& order : orders)
            owners.append(&order.owner);
        const QHash<qint64, qint64> physicians = resolveOwners(owners, refused);
        stored.clear();
        for (const PendingOrder& order : orders) {
            if (physicians.contains(order.owner.localId))
                stored.append(order);
        }
        if (stored.isEmpty())
            return;
        QStringList rows;
        rows.reserve(stored.size());
        for (qsizetype i = 0; i < stored.size(); ++i)
            rows.append(row);
        QSqlQuery query = m_server.prepare(
            QStringLiteral("WITH v (g, u, p, e, f) AS (VALUES %1) INSERT INTO Orders (IdGlobal, "
                           "idUsuario, Pedido, Enviado, Fecha) SELECT g, u, p, e, f FROM v WHERE "
                           "NOT EXISTS (SELECT 1 FROM Orders o WHERE o.IdGlobal = v.g)")
                .arg(rows.join(QStringLiteral(", "))));
        for (const PendingOrder& order : std::as_const(stored)) {
            query.addBindValue(order.idGlobal);
            query.addBindValue(physicians.value(order.owner.localId));
            query.addBindValue(order.pedido);
            query.addBindValue(order.enviado);
            query.addBindValue(order.fecha);
        }
        m_server.exec(query);
    });
    return stored;
}

QList<PendingConsent> ServerWriter::writeConsents(const QList<PendingConsent>& consents,
                                                  ServerRefusals& refused)
{
    QList<PendingConsent> stored;
    if (consents.isEmpty())
        return stored;
    m_server.write([&] {
        takeTurn();
        QList<const RowOwner*> owners;
        for (const PendingConsent& consent : consents)
            owners.append(&consent.owner);
        const QHash<qint64, qint64> physicians = resolveOwners(owners, refused);
        stored.clear();
        for (const PendingConsent& consent : consents) {
            if (physicians.contains(consent.owner.localId))
                stored.append(consent);
        }
        if (stored.isEmpty())
            return;
        QStringList rows;
        for (qsizetype i = 0; i < stored.size(); ++i)
            rows.append(QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)"));
        QSqlQuery insert = m_server.prepare(
            QStringLiteral("INSERT INTO Consentimientos (IdGlobal, IdUsuario, Version, Huella, "
                           "Momento, Kiosco, Comunicaciones, Baja) VALUES %1 ON CONFLICT "
                           "(IdGlobal) DO NOTHING")
                .arg(rows.join(QStringLiteral(", "))));
        for (const PendingConsent& consent : std::as_const(stored)) {
            insert.addBindValue(consent.idGlobal);
            insert.addBindValue(physicians.value(consent.owner.localId));
            for (const QVariant* value : {&consent.version, &consent.huella, &consent.momento,
                                          &consent.kiosco, &consent.comunicaciones, &consent.baja})
                insert.addBindValue(*value);
        }
        m_server.exec(insert);
        // A withdrawal made after the record was forwarded; the first one
        // stands.
        QSqlQuery withdraw = m_server.prepare(QStringLiteral(
            "UPDATE Consentimientos SET Baja = ? WHERE IdGlobal = ? AND Baja IS NULL"));
        for (const PendingConsent& consent : std::as_const(stored)) {
            if (consent.baja.isNull())
                continue;
            withdraw.addBindValue(consent.baja);
            withdraw.addBindValue(consent.idGlobal);
            m_server.exec(withdraw);
        }
    });
    return stored;
}

int ServerWriter::writeTombstones(const QList<Tombstones::Row>& stones)
{
    int erased = 0;
    if (stones.isEmpty())
        return erased;
    m_server.write([&] {
        takeTurn();
        Tombstones tombstones(m_server);
        QList<Tombstones::Row> fresh;
        for (const Tombstones::Row& stone : stones) {
            if (Tombstones::isWellFormed(stone) && tombstones.keep(stone))
                fresh.append(stone);
        }
        erased = Erasure(m_server).erase(tombstones.coveredPhysicians(fresh)).physicians;
    });
    return erased;
}

qint64 ServerWriter::tombstoneCount() const
{
    QSqlQuery query = m_server.prepare(QStringLiteral("SELECT COUNT(*) FROM Olvidados"));
    m_server.exec(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

QList<Tombstones::Row> ServerWriter::tombstones()
{
    return Tombstones(m_server).rows();
}
