#pragma once

#include "forward/ForwardRows.h"

class Database;

// What of the kiosk's database has reached the server, kept in that same
// database: ReenvioUsuarios (a physician, the FechaRegistro forwarded and the
// server's IdUsuario he became) and ReenvioOrders (an order forwarded). A
// physician is pending until his current FechaRegistro was forwarded; an
// order of a stored physician until it was, and it waits for his first
// forward.
// Rows are marked only after the server committed them.
class ForwardLedger final
{
public:
    explicit ForwardLedger(Database& local);

    // Makes the ledger's tables where missing.
    void prepare();
    int pendingUsers() const;
    int pendingOrders() const;
    // The pending ones after afterId, in key order, at most limit.
    QList<PendingUser> users(qint64 afterId, int limit) const;
    QList<PendingOrder> orders(qint64 afterId, int limit) const;
    void markUsers(const QList<ForwardedUser>& users);
    void markOrders(const QList<PendingOrder>& orders);

private:
    QString userPending() const;

    Database& m_local;
};
