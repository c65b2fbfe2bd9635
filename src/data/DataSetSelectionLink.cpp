/*
 * Couples a view's QItemSelectionModel to a DataSetModel's current row in both directions.
 * m_updating stops a change made by one handler from re-entering through the other's signal. At
 * construction and after every model reset, the view is set from the data set.
 */
#include "data/DataSetSelectionLink.h"

#include "data/DataSetModel.h"

#include <QItemSelectionModel>

DataSetSelectionLink::DataSetSelectionLink(DataSetModel* model, QItemSelectionModel* selection,
                                           QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_selection(selection)
{
    connect(m_selection, &QItemSelectionModel::currentRowChanged, this,
            &DataSetSelectionLink::viewMoved);
    connect(m_model, &DataSetModel::currentRowChanged, this, &DataSetSelectionLink::dataSetMoved);
    connect(m_model, &DataSetModel::modelReset, this,
            [this] { dataSetMoved(m_model->currentRow()); });
    dataSetMoved(m_model->currentRow());
}

void DataSetSelectionLink::viewMoved()
{
    if (m_updating)
        return;
    const QModelIndex current = m_selection->currentIndex();
    if (!current.isValid())
        return;
    m_updating = true;
    // The flag is cleared on a throw too; otherwise one failed move would leave the link ignoring
    // every later change.
    try {
        m_model->setCurrentRow(current.row());
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void DataSetSelectionLink::dataSetMoved(int row)
{
    if (m_updating)
        return;
    m_updating = true;
    // A row out of range, such as -1 on an empty data set, clears the view's current index.
    if (row < 0 || row >= m_model->rowCount())
        m_selection->clearCurrentIndex();
    else
        m_selection->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
    m_updating = false;
}
