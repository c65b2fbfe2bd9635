#pragma once

#include "forward/ForwardRows.h"

#include <QHash>

class Database;

// Writes forwarded rows into the server's shared tables, one transaction a
// batch, so that writing a batch again changes nothing: a physician is the
// row with his e-mail (ignoring case), else the row with his IdGlobal, else a
// new one, and takes the forwarded data only when its FechaRegistro is newer
// than the row's; an order is stored once per IdGlobal. Forwarders of all
// kiosks take turns on the server; throws CorvanaError.
class ServerWriter final
{
public:
    explicit ServerWriter(Database& server);

    // The server's IdUsuario of each physician, once committed.
    QList<ForwardedUser> writeUsers(const QList<PendingUser>& users);
    void writeOrders(const QList<PendingOrder>& orders);

private:
    void takeTurn();
    QString castRow(const QStringList& types) const;
    QList<qint64> matchAll(const QList<PendingUser>& users);
    QHash<QString, qint64> insertAll(const QList<const PendingUser*>& users);
    void update(qint64 serverId, const PendingUser& user);

    Database& m_server;
};
