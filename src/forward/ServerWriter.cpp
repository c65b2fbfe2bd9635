#include "forward/ServerWriter.h"

#include "core/CorvanaError.h"
#include "data/Database.h"

#include <QDateTime>
#include <QSet>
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

void ServerWriter::takeTurn()
{
    if (m_server.engine() != DatabaseEngine::PostgreSQL)
        return; // SQLite's write lock already serialises
    m_server.run(
        QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = %1").arg(kIdleSessionMs));
    m_server.run(
        QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)").arg(kLockSpace).arg(kForwardLock));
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

// Each physician's server row: the one with his e-mail, else the one with
// his identity, else none (0).
QList<qint64> ServerWriter::matchAll(const QList<PendingUser>& users)
{
    const QString row =
        castRow({QStringLiteral("INTEGER"), QStringLiteral("TEXT"), QStringLiteral("TEXT")});
    QStringList rows;
    for (qsizetype i = 0; i < users.size(); ++i)
        rows.append(row);
    QSqlQuery query = m_server.prepare(
        QStringLiteral("WITH x (i, e, g) AS (VALUES %1) SELECT x.i, COALESCE((SELECT "
                       "MIN(u.IdUsuario) FROM Usuarios u WHERE lower(u.Email) = lower(x.e)), "
                       "(SELECT MIN(u.IdUsuario) FROM Usuarios u WHERE u.IdGlobal = x.g), 0) "
                       "FROM x")
            .arg(rows.join(QStringLiteral(", "))));
    query.setForwardOnly(true);
    for (qsizetype i = 0; i < users.size(); ++i) {
        query.addBindValue(static_cast<int>(i));
        query.addBindValue(users[i].email);
        query.addBindValue(users[i].idGlobal);
    }
    m_server.exec(query);
    QList<qint64> ids(users.size(), 0);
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

QList<ForwardedUser> ServerWriter::writeUsers(const QList<PendingUser>& users)
{
    QList<ForwardedUser> written;
    if (users.isEmpty())
        return written;
    m_server.write([&] {
        takeTurn();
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
        written.clear();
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

void ServerWriter::writeOrders(const QList<PendingOrder>& orders)
{
    if (orders.isEmpty())
        return;
    const QString row =
        castRow({QStringLiteral("TEXT"), QStringLiteral("INTEGER"), QStringLiteral("TEXT"),
                 QStringLiteral("BOOLEAN"), QStringLiteral("TIMESTAMP")});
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
