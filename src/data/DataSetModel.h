#pragma once

#include <QAbstractTableModel>
#include <QList>

class SqlDataSet;

// A table model over a data set for grids: one column per field that is not a
// large object (or the fields chosen), headed by the field's name. Yes/no
// fields read "Sí" or "No". It follows the data set's current row and moves it.
class DataSetModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DataSetModel(SqlDataSet* dataSet, QObject* parent = nullptr);

    void setFields(const QStringList& names);
    SqlDataSet* dataSet() const { return m_dataSet; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    int currentRow() const;
    void setCurrentRow(int row);

signals:
    void currentRowChanged(int row);

private:
    void defaultFields();

    SqlDataSet* m_dataSet;
    QList<int> m_fields;
};
