#pragma once

#include "mail/DispatchSource.h"

#include <QVariant>

class SqlDataSet;

// The request dispatcher's view of the database module: the physicians of
// the users data set in their order and the orders of the detail data set.
// Selecting a physician moves both data sets, so grids on them follow.
class TDataSetDispatchSource final : public TDispatchSource
{
public:
    TDataSetDispatchSource(SqlDataSet& usuarios, SqlDataSet& pedidos);

    int PhysicianCount() override;
    TPhysicianRequest SelectPhysician(int index) override;
    // Marks orders of the physician last selected, even if the users data set
    // was moved meanwhile. Throws CorvanaError.
    void MarkSent(const QList<qint64>& orderIds, const QDateTime& when) override;

private:
    void returnToSelected();

    SqlDataSet& m_usuarios;
    SqlDataSet& m_pedidos;
    QVariant m_selectedId; // IdUsuario of the physician last selected
};
