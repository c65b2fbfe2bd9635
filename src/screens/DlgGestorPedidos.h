#pragma once

#include <QDialog>

class DataSetModel;
class ForwardPanel;
class MessageDialog;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class Visit;

// The manager dialog of pending requests: the registered physicians, the
// orders and signature of the selected one, and one button that mails every
// pending order of every physician and marks them sent, confirmed in the
// main window's message dialog; the visit runs the dispatch. On a forwarding
// kiosk (the visit has a forwarder) the server mails the requests: the dialog offers "Reenviar
// ahora" and the forwarding status instead of the sending.
class TdlgGestorPedidos final : public QDialog
{
    Q_OBJECT

public:
    TdlgGestorPedidos(MessageDialog& dlgMensaje, Visit& visit, QWidget* owner);
    ~TdlgGestorPedidos() override;

    QTableView* suiDBGrid1() const { return m_suiDBGrid1; }
    QTableView* suiDBGrid2() const { return m_suiDBGrid2; }
    QLabel* imgFIrma() const { return m_imgFIrma; }
    QPushButton* suiButton1() const { return m_suiButton1; }
    QFrame* pnlProcesando() const { return m_pnlProcesando; }
    QLabel* lblProgreso() const { return m_lblProgreso; }
    // Null unless the kiosk forwards.
    ForwardPanel* pnlReenvio() const { return m_pnlReenvio; }
    bool processing() const { return m_processing; }

    // The longest wait for one server reply while sending (60 s unless set).
    void setResponseTimeout(int milliseconds) { m_responseTimeoutMs = milliseconds; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void dbIDChange();
    void suiButton1Click();
    void ProcessPendingRequests();
    void setBusy(bool busy);

    DataSetModel* m_usuariosModel = nullptr;
    DataSetModel* m_pedidosModel = nullptr;
    QTableView* m_suiDBGrid1 = nullptr;
    QTableView* m_suiDBGrid2 = nullptr;
    QLabel* m_imgFIrma = nullptr;
    QPushButton* m_suiButton1 = nullptr;
    QFrame* m_pnlProcesando = nullptr;
    QLabel* m_lblProgreso = nullptr;
    ForwardPanel* m_pnlReenvio = nullptr;
    MessageDialog& m_dlgMensaje;
    Visit& m_visit;
    bool m_processing = false;
    int m_responseTimeoutMs = 60000;
};
