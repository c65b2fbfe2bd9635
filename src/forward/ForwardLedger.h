#pragma once

#include "forward/ForwardRows.h"
#include "privacy/Tombstones.h"

#include <QSqlQuery>

class Database;

// What of the kiosk's database has reached the server, kept in that same
// database: ReenvioUsuarios (a physician, the FechaRegistro forwarded and the
// server's IdUsuario he became), ReenvioOrders (an order forwarded),
// ReenvioConsentimientos (a consent record, with the withdrawal forwarded)
// ReenvioOlvidados (a tombstone the server has, sent or learnt) and
// ReenvioLimpieza (a scrub of the files owed). A
// physician is pending until his current FechaRegistro was forwarded; an
// order or a consent record of a stored physician until it was, and it
// waits for his first forward.
// Rows are marked only after the server committed them.
class ForwardLedger final
{
public:
    explicit ForwardLedger(Database& local);

    // Makes the ledger's tables where missing, and the kiosk's tables of
    // consent records and tombstones.
    void prepare();
    int pendingUsers() const;
    int pendingOrders() const;
    int pendingConsents() const;
    // The pending ones after afterId, in key order, at most limit.
    QList<PendingUser> users(qint64 afterId, int limit) const;
    QList<PendingOrder> orders(qint64 afterId, int limit) const;
    QList<PendingConsent> consents(qint64 afterId, int limit) const;
    void markUsers(const QList<ForwardedUser>& users);
    void markOrders(const QList<PendingOrder>& orders);
    void markConsents(const QList<PendingConsent>& consents);
    // These physicians are to be forwarded again, as if never forwarded.
    void unmarkUsers(const QSet<qint64>& localIds);

    // The kiosk's tombstones that the server may not have yet.
    QList<Tombstones::Row> unsentTombstones() const;
    void markTombstones(const QList<Tombstones::Row>& stones);
    // How many of the server's tombstones this kiosk knows.
    qint64 knownTombstones() const;
    // Keeps the server's tombstones this kiosk lacks, inside the caller's
    // write; the ones new here.
    QList<Tombstones::Row> learnTombstones(const QList<Tombstones::Row>& serverStones);
    // Drops the rows of physicians, orders and consent records no longer
    // stored (erased by corvana-datos or by a tombstone), so that nothing of
    // an erased physician stays here; inside the caller's write, if any.
    void dropOrphans();
    // Whether physicians erased here by forwarding may still leave traces in
    // the database's files: noted inside the erasing write, cleared once the
    // files were scrubbed, so a kiosk killed in between scrubs at its next run.
    void oweScrub();
    bool scrubOwed() const;
    void scrubbed();

private:
    QString userPending() const;
    // The rows of a query with the two parameters "after this key" and
    // "at most this many".
    QSqlQuery page(const QString& sql, qint64 afterId, int limit) const;
    QString distinct(const QString& a, const QString& b) const;

    Database& m_local;
};
