#pragma once

#include "forward/ServerPhysician.h"

#include <QDialog>
#include <QTimer>

#include <optional>

class QConcatenateTablesProxyModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class ServerDirectory;
class ServerRowsModel;
struct ServerSettings;
class UserPickerModel;

// The user picker: a modal dialog listing the physicians of the database,
// read a page at a time as the grid scrolls, and searched as the visitor
// types in edtBuscar. It opens on the database module's current physician.
// Given a server (a forwarding kiosk), it searches the server too, in the
// background, and lists the physicians found there below, in italics.
class TfrmCogerUsuario final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCogerUsuario(QWidget* owner = nullptr, const ServerSettings* server = nullptr);
    ~TfrmCogerUsuario() override;

    QTableView* lista() const { return m_lista; }
    QLineEdit* edtBuscar() const { return m_edtBuscar; }
    QPushButton* btnElegir() const { return m_btnElegir; }
    QPushButton* btnCerrar() const { return m_btnCerrar; }
    UserPickerModel* model() const { return m_model; }
    QLabel* lblServidor() const { return m_lblServidor; }
    // The key of the physician selected; -1 when there is none or he is
    // one of the server's.
    int currentUserId() const { return m_currentUserId; }
    // The physician of the server chosen with "Elegir", read whole.
    const std::optional<ServerPick>& serverPick() const { return m_serverPick; }

    // The columns of the grid: field name and width in pixels, in order.
    static const QList<QPair<QString, int>>& Columns();

signals:
    void currentUserChanged(int id);
    // A search was shown: the number of physicians listed (of a search
    // finding many, those listed so far).
    void searched(int found);
    // The server's answer to a search was shown: the physicians it added.
    void serverSearched(int found);
    // The server did not answer in time; the kiosk's own results stay.
    void serverUnreachable();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listaCellClick();
    void btnElegirClick();
    void edtBuscarChange(const QString& text);
    void listaMoved();
    void selectUser(int id);
    void searchServer(const QString& text);
    void serverFound(const QString& text, const QList<ServerPhysician>& physicians);
    void serverFailed();
    void serverPicked(const ServerPick& pick);

    enum class ServerWork
    {
        None,
        Searching,
        Reading
    };

    QTableView* m_lista;
    QLineEdit* m_edtBuscar;
    QLabel* m_label;
    QPushButton* m_btnElegir;
    QPushButton* m_btnCerrar;
    QLabel* m_lblServidor;
    UserPickerModel* m_model = nullptr;
    ServerRowsModel* m_serverRows;
    QConcatenateTablesProxyModel* m_rows;
    ServerDirectory* m_server = nullptr;
    QTimer m_serverWait;
    ServerWork m_serverWork = ServerWork::None;
    // The row of the server's physician selected; -1 when none is.
    int m_serverRow = -1;
    std::optional<ServerPick> m_serverPick;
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
// As PickUser, searching the server too when one is given. A physician
// picked there comes back in fromServer, with -1: he is not stored on this
// kiosk until he registers.
int PickUser(QWidget* owner, const ServerSettings* server, std::optional<ServerPick>& fromServer);
