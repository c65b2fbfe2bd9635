#pragma once

#include <QObject>

class DataSetModel;
class QItemSelectionModel;

// Keeps a view's current row and its data set's current row together, both
// ways: choosing a row in the grid moves the data set, and moving the data
// set selects its row in the grid.
class DataSetSelectionLink final : public QObject
{
    Q_OBJECT

public:
    DataSetSelectionLink(DataSetModel* model, QItemSelectionModel* selection,
                         QObject* parent = nullptr);

private:
    void viewMoved();
    void dataSetMoved(int row);

    DataSetModel* m_model;
    QItemSelectionModel* m_selection;
    bool m_updating = false;
};
