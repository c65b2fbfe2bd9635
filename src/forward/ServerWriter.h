#pragma once

#include "forward/ForwardRows.h"
#include "privacy/Tombstones.h"

#include <QHash>

class Database;

// Writes forwarded rows into the server's shared tables, one transaction a
// batch, so that writing a batch again changes nothing: a physician is the
// row with his e-mail (ignoring case), else the row with his IdGlobal, else a
// new one, and takes the forwarded data only when its FechaRegistro is newer
// than the row's; an order and a consent record are stored once per IdGlobal,
// pointing at the physician the server holds now. Nothing of a physician
// that a server tombstone covers is stored. Forwarders of all kiosks and the
// server's erasures take turns (privacy/ServerTurn); throws CorvanaError.
class ServerWriter final
{
public:
    explicit ServerWriter(Database& server);

    // Makes the server's tables of consent records and tombstones when
    // missing.
    void prepare();
    // The server's IdUsuario of each physician stored, once committed.
    QList<ForwardedUser> writeUsers(const QList<PendingUser>& users, ServerRefusals& refused);
    // The rows stored now or before; the others' physicians are in refused.
    QList<PendingOrder> writeOrders(const QList<PendingOrder>& orders, ServerRefusals& refused);
    // A withdrawal (Baja) forwarded after its record reaches it too.
    QList<PendingConsent> writeConsents(const QList<PendingConsent>& consents,
                                        ServerRefusals& refused);
    // Stores the tombstones the server lacks and erases the server's
    // physicians they cover; the number erased.
    int writeTombstones(const QList<Tombstones::Row>& stones);
    qint64 tombstoneCount() const;
    QList<Tombstones::Row> tombstones();

private:
    void takeTurn();
    QString castRow(const QStringList& types) const;
    // Each (e-mail, identity)'s server row, or 0.
    QList<qint64> matchAll(const QList<std::pair<QVariant, QString>>& keys);
    QList<qint64> matchAll(const QList<PendingUser>& users);
    // The server's physician of each owner; the forgotten and the missing
    // ones go to refused instead.
    QHash<qint64, qint64> resolveOwners(const QList<const RowOwner*>& owners,
                                        ServerRefusals& refused);
    QHash<QString, qint64> insertAll(const QList<const PendingUser*>& users);
    void update(qint64 serverId, const PendingUser& user);

    Database& m_server;
};
