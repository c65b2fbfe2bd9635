#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;
class DataSetSelectionLink;

// The user picker: a modal dialog listing every physician of the database
// module's users data set. Choosing a row in the grid moves the data set.
class TfrmCogerUsuario final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCogerUsuario(QWidget* owner = nullptr);

    QTableView* lista() const { return m_lista; }
    QPushButton* btnElegir() const { return m_btnElegir; }
    QPushButton* btnCerrar() const { return m_btnCerrar; }

    // The columns of the grid: field name and width in pixels, in order.
    static const QList<QPair<QString, int>>& Columns();

private:
    void listaCellClick();
    void btnElegirClick();

    QTableView* m_lista;
    QLabel* m_label;
    QPushButton* m_btnElegir;
    QPushButton* m_btnCerrar;
    DataSetSelectionLink* m_link = nullptr;
};

// Shows the user picker modally over the owner. Returns the record number
// (from 1) of the users data set's current row when "Elegir" closed it, or -1
// when it was closed otherwise or the data set is empty.
int PickUser(QWidget* owner = nullptr);
