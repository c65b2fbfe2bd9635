#pragma once

#include "forward/ServerPhysician.h"

#include <QAbstractTableModel>

// The physicians the user picker found on the server, shown below those of
// the kiosk with its columns, in italics.
class ServerRowsModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setPhysicians(const QList<ServerPhysician>& physicians);
    const ServerPhysician* physician(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<ServerPhysician> m_physicians;
};
