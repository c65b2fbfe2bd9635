#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class UserPickerModel;

// The user picker: a modal dialog listing the physicians of the database,
// read a page at a time as the grid scrolls, and searched as the visitor
// types in edtBuscar. It opens on the database module's current physician.
class TfrmCogerUsuario final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCogerUsuario(QWidget* owner = nullptr);

    QTableView* lista() const { return m_lista; }
    QLineEdit* edtBuscar() const { return m_edtBuscar; }
    QPushButton* btnElegir() const { return m_btnElegir; }
    QPushButton* btnCerrar() const { return m_btnCerrar; }
    UserPickerModel* model() const { return m_model; }
    // The key of the physician selected; -1 when there is none.
    int currentUserId() const { return m_currentUserId; }

    // The columns of the grid: field name and width in pixels, in order.
    static const QList<QPair<QString, int>>& Columns();

signals:
    void currentUserChanged(int id);
    // A search was shown: the number of physicians listed (of a search
    // finding many, those listed so far).
    void searched(int found);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listaCellClick();
    void btnElegirClick();
    void edtBuscarChange(const QString& text);
    void listaMoved();
    void selectUser(int id);

    QTableView* m_lista;
    QLineEdit* m_edtBuscar;
    QLabel* m_label;
    QPushButton* m_btnElegir;
    QPushButton* m_btnCerrar;
    UserPickerModel* m_model = nullptr;
    int m_currentUserId = -1;
    // The physician chosen last: selected again when a search finds him.
    int m_keptUserId = -1;
    bool m_selecting = false;
};

// Shows the user picker modally over the owner. Returns the key (IdUsuario)
// of the physician selected when "Elegir" closed it, or -1 when it was closed
// otherwise or there is none. The database module's current physician is the
// one selected last, also when cancelled.
int PickUser(QWidget* owner = nullptr);
