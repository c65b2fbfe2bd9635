/*
 * Table model of the physicians found on the server, one row each, with as many columns as
 * UserPickerModel::Fields, shown in italics with a tooltip. setPhysicians replaces every row.
 */
#include "screens/ServerRowsModel.h"

#include "data/UserPickerModel.h"

#include <QFont>

void ServerRowsModel::setPhysicians(const QList<ServerPhysician>& physicians)
{
    // Rows removed and inserted, not a reset: the picker's list joins these
    // to the kiosk's rows.
    if (!m_physicians.isEmpty()) {
        // Skipped when empty: removing rows 0 to -1 is not a valid range.
        beginRemoveRows({}, 0, static_cast<int>(m_physicians.size()) - 1);
        m_physicians.clear();
        endRemoveRows();
    }
    if (physicians.isEmpty())
        return;
    beginInsertRows({}, 0, static_cast<int>(physicians.size()) - 1);
    m_physicians = physicians;
    endInsertRows();
}

const ServerPhysician* ServerRowsModel::physician(int row) const
{
    // A row out of range gives null, which data turns into an empty value.
    return row >= 0 && row < m_physicians.size() ? &m_physicians.at(row) : nullptr;
}

int ServerRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_physicians.size());
}

int ServerRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(UserPickerModel::Fields().size());
}

QVariant ServerRowsModel::data(const QModelIndex& index, int role) const
{
    const ServerPhysician* row = physician(index.row());
    // Columns past a physician's texts stay blank.
    if (!row || index.column() < 0 || index.column() >= row->texts.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return row->texts.at(index.column());
    case Qt::FontRole: {
        QFont font;
        font.setItalic(true);
        return font;
    }
    case Qt::ToolTipRole:
        return QStringLiteral("Del servidor: se guardará en este quiosco cuando se registre.");
    default:
        return {};
    }
}
