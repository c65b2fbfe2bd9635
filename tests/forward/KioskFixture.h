#pragma once

// A kiosk's own SQLite database, filled through the kiosk's own paths
// (registration and "Enviar"), and a look at what the server holds.

#include "data/DmDatos.h"
#include "data/GlobalIdentity.h"
#include "data/RegistroKMX.h"
#include "privacy/ConsentRecords.h"
#include "visit/EnvioOrders.h"

#include <QMultiHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

class Kiosk final
{
public:
    Kiosk()
    {
        m_data.DBconexion().setConnectionString(connectionString());
        m_data.OpenDatabase();
    }

    QString file() const { return m_dir.path() + QStringLiteral("/ORDERS.DB"); }
    QString connectionString() const
    {
        return QStringLiteral("Provider=SQLite;Data Source=%1;").arg(file());
    }
    TdmDatos& data() { return m_data; }

    // Registers a physician at a given moment, with the record of his
    // consent, and stores his orders; what the server should hold of them is
    // noted.
    int registerPhysician(const QString& email, const QString& name, const QByteArray& signature,
                          const QDateTime& when, const QStringList& orders)
    {
        TRegistroKMX physician;
        physician.nombre = name;
        physician.apellido1 = QStringLiteral("Pérez");
        physician.email = email;
        physician.especialidad = QStringLiteral("Cardiología");
        physician.provincia = QStringLiteral("Soria");
        physician.firma = signature;
        int id = 0;
        m_data.DBconexion().write([&] {
            m_data.SaveUser(0, physician);
            id = m_data.CurrentUserId();
            GlobalIdentity::stampRegistration(m_data.DBconexion(), id, when);
            const ConsentRecord consent = ConsentRecords(m_data.DBconexion())
                                              .add(id, QStringLiteral("2026-01"), QString(64, u'c'),
                                                   QStringLiteral("Stand 1"), id % 2 != 0, when);
            m_consents.insert(email.toLower(), consent.idGlobal);
            StoreOrders(m_data, email, orders);
        });
        for (const QString& order : orders)
            m_orders.insert(email.toLower(), order);
        return id;
    }

    // "Enviar" of a physician registered before.
    void storeOrders(const QString& email, const QStringList& orders)
    {
        StoreOrders(m_data, email, orders);
        for (const QString& order : orders)
            m_orders.insert(email.toLower(), order);
    }

    // Many physicians, each with a signature and some orders, in one write.
    void fill(const QString& tag, int physicians, int ordersEach, int signatureBytes = 2048)
    {
        m_data.DBconexion().write([&] {
            for (int i = 0; i < physicians; ++i) {
                QStringList orders;
                for (int k = 0; k < ordersEach; ++k)
                    orders.append(QStringLiteral("%1 ref %2.%3").arg(tag).arg(i).arg(k));
                registerPhysician(QStringLiteral("%1.%2@hospital.example").arg(tag).arg(i),
                                  QStringLiteral("Médico %1").arg(i),
                                  QByteArray(signatureBytes, char('a' + i % 26)),
                                  QDateTime::currentDateTimeUtc(), orders);
            }
        });
    }

    // Lower-cased e-mail -> order text, for every order stored here.
    const QMultiHash<QString, QString>& orders() const { return m_orders; }
    // Lower-cased e-mail -> IdGlobal of each consent record stored here.
    const QMultiHash<QString, QString>& consents() const { return m_consents; }
    // Forgets what was noted of a physician erased here.
    void erased(const QString& email)
    {
        m_orders.remove(email.toLower());
        m_consents.remove(email.toLower());
    }

private:
    QTemporaryDir m_dir;
    TdmDatos m_data;
    QMultiHash<QString, QString> m_orders;
    QMultiHash<QString, QString> m_consents;
};

// What the server holds, read past the layers under test.
class ServerView final
{
public:
    explicit ServerView(QSqlDatabase db)
        : m_db(std::move(db))
    {}

    QSqlDatabase db() const { return m_db; }
    int count(const QString& sql) const
    {
        QSqlQuery query(m_db);
        return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
    }
    // Orders by the lower-cased e-mail of the physician they point at.
    QMultiHash<QString, QString> orders() const
    {
        return byPhysician(QStringLiteral("SELECT lower(u.Email), o.Pedido FROM Orders o JOIN "
                                          "Usuarios u ON u.IdUsuario = o.idUsuario"));
    }
    // Consent records' IdGlobal by the lower-cased e-mail of their physician.
    QMultiHash<QString, QString> consents() const
    {
        return byPhysician(QStringLiteral("SELECT lower(u.Email), c.IdGlobal FROM "
                                          "Consentimientos c JOIN Usuarios u ON u.IdUsuario = "
                                          "c.IdUsuario"));
    }
    QMultiHash<QString, QString> byPhysician(const QString& sql) const
    {
        QMultiHash<QString, QString> found;
        QSqlQuery query(m_db);
        query.exec(sql);
        while (query.next())
            found.insert(query.value(0).toString(), query.value(1).toString());
        return found;
    }
    // No order and no physician stored twice, no order and no consent record
    // without its physician.
    bool everyRowOnce() const
    {
        if (count(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                 "table_name = 'consentimientos'")) == 1 &&
            count(QStringLiteral("SELECT COUNT(*) FROM Consentimientos c WHERE NOT EXISTS "
                                 "(SELECT 1 FROM Usuarios u WHERE u.IdUsuario = c.IdUsuario)")) !=
                0)
            return false;
        return count(QStringLiteral("SELECT COUNT(*) FROM (SELECT IdGlobal FROM Orders GROUP BY "
                                    "IdGlobal HAVING COUNT(*) > 1) d")) == 0 &&
               count(QStringLiteral("SELECT COUNT(*) FROM (SELECT lower(Email) FROM Usuarios "
                                    "GROUP BY lower(Email) HAVING COUNT(*) > 1) d")) == 0 &&
               count(QStringLiteral("SELECT COUNT(*) FROM Orders o WHERE NOT EXISTS (SELECT 1 "
                                    "FROM Usuarios u WHERE u.IdUsuario = o.idUsuario)")) == 0;
    }

private:
    QSqlDatabase m_db;
};

inline QMultiHash<QString, QString> unite(const QList<const Kiosk*>& kiosks,
                                          const QMultiHash<QString, QString>& (Kiosk::*rows)()
                                              const = &Kiosk::orders)
{
    QMultiHash<QString, QString> all;
    for (const Kiosk* kiosk : kiosks)
        all.unite((kiosk->*rows)());
    return all;
}

// Equal as multisets: every order there once.
inline bool sameOrders(const QMultiHash<QString, QString>& a, const QMultiHash<QString, QString>& b)
{
    if (a.size() != b.size())
        return false;
    QHash<QPair<QString, QString>, int> left;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        ++left[{it.key(), it.value()}];
    for (auto it = b.cbegin(); it != b.cend(); ++it) {
        if (--left[{it.key(), it.value()}] < 0)
            return false;
    }
    return true;
}
