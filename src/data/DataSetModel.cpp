/*
 * Shows a SqlDataSet as a Qt table without holding rows of its own. Each column maps to a field
 * index in m_fields, the row count is the data set's record count, and values come from the data
 * set's cache. The constructor turns the data set's reset, append and row-change signals into the
 * model's own notifications, so attached views follow the data. Model rows are 0-based, while
 * setRecNo takes 1-based record numbers.
 */
#include "data/DataSetModel.h"

#include "data/SqlDataSet.h"

#include <QDateTime>

DataSetModel::DataSetModel(SqlDataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent)
    , m_dataSet(dataSet)
{
    // The default columns are chosen once here; a reset of the data set later keeps this list.
    defaultFields();
    connect(m_dataSet, &SqlDataSet::aboutToReset, this, &DataSetModel::beginResetModel);
    connect(m_dataSet, &SqlDataSet::resetDone, this, &DataSetModel::endResetModel);
    connect(m_dataSet, &SqlDataSet::rowAboutToBeAppended, this,
            [this](int row) { beginInsertRows({}, row, row); });
    connect(m_dataSet, &SqlDataSet::rowAppended, this, &DataSetModel::endInsertRows);
    connect(m_dataSet, &SqlDataSet::rowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); });
    connect(m_dataSet, &SqlDataSet::currentRowChanged, this, &DataSetModel::currentRowChanged);
}

void DataSetModel::defaultFields()
{
    m_fields.clear();
    for (int i = 0; i < m_dataSet->fieldCount(); ++i) {
        // Blob fields get no default column.
        if (m_dataSet->field(i).type != FieldType::Blob)
            m_fields.append(i);
    }
}

void DataSetModel::setFields(const QStringList& names)
{
    beginResetModel();
    m_fields.clear();
    for (const QString& name : names) {
        const int index = m_dataSet->fieldIndex(name);
        // Unknown names are skipped. The order of names sets the column order, and a name given
        // twice shows twice.
        if (index >= 0)
            m_fields.append(index);
    }
    endResetModel();
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_dataSet->recordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    // A column past m_fields gives no data.
    if (!index.isValid() || index.column() >= m_fields.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int field = m_fields[index.column()];
    const QVariant value = m_dataSet->cachedValue(index.row(), field);
    // EditRole returns the stored value unformatted, while DisplayRole below formats it for the
    // grid.
    if (role == Qt::EditRole)
        return value;
    // A null value shows as empty text.
    if (value.isNull())
        return QString();
    switch (m_dataSet->field(field).type) {
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("Sí") : QStringLiteral("No");
    case FieldType::DateTime:
        // The Spanish short date, which fits a narrow column.
        return value.toDateTime().toString(QStringLiteral("dd/MM/yy"));
    default:
        return value;
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_fields.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    // Only horizontal DisplayRole headers are answered here; the rest fall to the base class.
    return m_dataSet->field(m_fields[section]).name;
}

int DataSetModel::currentRow() const
{
    return m_dataSet->currentRow();
}

void DataSetModel::setCurrentRow(int row)
{
    // Model row r is record r+1. Negative rows and the current row do nothing, which also ends the
    // echo when the data set's own move comes back through the view.
    if (row >= 0 && row != m_dataSet->currentRow())
        m_dataSet->setRecNo(row + 1);
}
