#pragma once

#include "data/DispatchClaims.h"
#include "mail/DispatchSource.h"
#include "privacy/Tombstones.h"

#include <QVariant>

#include <functional>

class Database;
class SqlDataSet;

// The request dispatcher's view of the database module: the physicians of
// the users data set in their order, each claimed while he is sent (so that
// any number of dispatchers, on any number of computers, mail each order
// once) with his orders read afresh from the table. A connection the server
// ended is made anew and the operation tried again: the claim is a row of
// the database and outlives the session. Selecting a physician moves the
// data sets, so grids on them follow. A physician whose address was
// forgotten (stored again by a kiosk or an import) is erased when selected,
// and nothing is sent to him.
class DataSetDispatchSource final : public DispatchSource
{
public:
    DataSetDispatchSource(Database& database, SqlDataSet& usuarios, SqlDataSet& pedidos);
    ~DataSetDispatchSource() override;

    DispatchClaims& claims() { return m_claims; }

    int PhysicianCount() override;
    std::optional<PhysicianRequest> SelectPhysician(int index) override;
    QString PhysicianEmail(int index) override;
    bool ConfirmClaim() override;
    // Marks orders of the physician claimed last, even if the users data set
    // was moved meanwhile, in a transaction of their own that also renews
    // the claim. Throws CorvanaError unless every order was marked; his claim
    // is then kept until it runs out, so that no dispatcher mails again what
    // the mail server accepted meanwhile.
    void MarkSent(const QList<qint64>& orderIds, const QDateTime& when) override;
    void ReleasePhysician() override;

private:
    // Runs work again on a new session when the server ended the one it ran
    // on; every operation of the source may run more than once.
    void retrying(const std::function<void()>& work);
    qint64 pendingOrders(const QVariant& physician);

    Database& m_database;
    SqlDataSet& m_usuarios;
    SqlDataSet& m_pedidos;
    DispatchClaims m_claims;
    Tombstones m_tombstones;
    QVariant m_claimedId; // IdUsuario of the physician claimed
    bool m_keepClaim = false;
};
