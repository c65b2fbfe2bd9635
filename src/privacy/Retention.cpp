#include "privacy/Retention.h"

#include "core/CorvanaError.h"
#include "core/IniFile.h"
#include "core/Logging.h"
#include "data/Database.h"
#include "data/YesNo.h"
#include "privacy/Erasure.h"
#include "privacy/StoredMoment.h"
#include "privacy/Tombstones.h"

#include <QHash>
#include <QList>

namespace {

// One physician as the purge sees him.
struct Holder
{
    QString email;
    QDateTime registered;
    QDateTime newestSent;
    bool pending = false;
};

} // namespace

Retention::Retention(Database& database)
    : m_database(database)
{}

int Retention::retentionDays(const QString& confIniFile)
{
    const QString text =
        IniFile(confIniFile)
            .readString(QStringLiteral("PRIVACIDAD"), QStringLiteral("Conservacion"))
            .trimmed();
    if (text.isEmpty())
        return kDefaultDays;
    bool ok = false;
    const int days = text.toInt(&ok);
    if (!ok || days < 1)
        throw CorvanaError(
            QStringLiteral("El valor «%1» de Conservacion en la sección PRIVACIDAD de CONF.INI "
                           "no es un número de días válido; no se ha borrado nada.")
                .arg(text));
    return days;
}

PurgedRows Retention::purge(int days, const QDateTime& now)
{
    const QDateTime cutoff = now.addDays(-days);
    const bool registration =
        m_database.hasColumn(QStringLiteral("Usuarios"), QStringLiteral("FechaRegistro"));
    QHash<qint64, Holder> holders;
    {
        QSqlQuery users = m_database.prepare(
            QStringLiteral("SELECT IdUsuario, Email, %1 FROM Usuarios")
                .arg(registration ? QStringLiteral("FechaRegistro") : QStringLiteral("NULL")));
        m_database.exec(users);
        while (users.next())
            holders.insert(
                users.value(0).toLongLong(),
                {users.value(1).toString(), StoredMoment::read(users.value(2)), {}, false});
    }
    QList<qint64> oldSent;
    {
        QSqlQuery orders = m_database.prepare(
            QStringLiteral("SELECT IdOrder, idUsuario, %1, Fecha, Pedido FROM Orders")
                .arg(YesNo::sqlIsYes(m_database.engine(), QStringLiteral("Enviado"))));
        m_database.exec(orders);
        while (orders.next()) {
            const auto holder = holders.find(orders.value(1).toLongLong());
            const bool sent = orders.value(2).toBool();
            const QDateTime when = orders.value(3).toDateTime();
            if (holder != holders.end()) {
                holder->pending = holder->pending || !sent;
                if (sent && when.isValid() &&
                    (!holder->newestSent.isValid() || when > holder->newestSent))
                    holder->newestSent = when;
            }
            if (sent && when.isValid() && when < cutoff && !orders.value(4).toString().isEmpty())
                oldSent.append(orders.value(0).toLongLong());
        }
    }

    PurgedRows purged;
    Tombstones tombstones(m_database);
    QList<qint64> expired;
    for (auto it = holders.cbegin(); it != holders.cend(); ++it) {
        if (tombstones.covers(it->email, it->registered)) {
            expired.append(it.key());
            ++purged.forgotten;
            continue;
        }
        if (it->pending)
            continue;
        const QDateTime last = it->registered.isValid() ? it->registered : it->newestSent;
        if (!last.isValid())
            ++purged.undated;
        else if (last < cutoff)
            expired.append(it.key());
    }
    purged.physicians = int(expired.size()) - purged.forgotten;

    Erasure erasure(m_database);
    m_database.write([&] {
        const ErasedRows erased = erasure.erase(expired);
        purged.orders = erased.orders;
        purged.consents = erased.consents;
        for (const qint64 id : std::as_const(oldSent)) {
            QSqlQuery blank = m_database.prepare(
                QStringLiteral("UPDATE Orders SET Pedido = '' WHERE IdOrder = ?"));
            blank.addBindValue(id);
            m_database.exec(blank);
            purged.blanked += blank.numRowsAffected();
        }
    });
    // The dispatcher scrubs after its own erasures: a run that changed
    // nothing leaves the files alone.
    if (!expired.isEmpty() || purged.blanked > 0)
        erasure.scrub();
    qCInfo(lcPrivacy) << "purge over" << days << "days:" << purged.physicians
                      << "physicians erased," << purged.forgotten << "forgotten ones erased again,"
                      << purged.orders << "orders erased," << purged.blanked << "orders blanked,"
                      << purged.undated << "physicians without a date kept";
    return purged;
}
