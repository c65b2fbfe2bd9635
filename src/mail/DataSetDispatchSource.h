#pragma once

#include "mail/DispatchSource.h"

#include <QVariant>

class Database;
class SqlDataSet;

// The request dispatcher's view of the database module: the physicians of
// the users data set in their order, each claimed while he is sent (so that
// any number of dispatchers, on any number of computers, mail each order
// once) with his orders read afresh from the table. Selecting a physician
// moves the data sets, so grids on them follow.
class TDataSetDispatchSource final : public TDispatchSource
{
public:
    TDataSetDispatchSource(Database& database, SqlDataSet& usuarios, SqlDataSet& pedidos);
    ~TDataSetDispatchSource() override;

    int PhysicianCount() override;
    std::optional<TPhysicianRequest> SelectPhysician(int index) override;
    // Marks orders of the physician claimed last, even if the users data set
    // was moved meanwhile; an order already sent is left as it is. Throws
    // CorvanaError.
    void MarkSent(const QList<qint64>& orderIds, const QDateTime& when) override;
    void ReleasePhysician() override;

private:
    Database& m_database;
    SqlDataSet& m_usuarios;
    SqlDataSet& m_pedidos;
    QVariant m_claimedId; // IdUsuario of the physician claimed
};
