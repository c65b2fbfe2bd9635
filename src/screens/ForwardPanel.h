#pragma once

#include "forward/ForwardStatus.h"

#include <QWidget>

class Forwarder;
class QLabel;
class QPushButton;

// The dispatcher dialog's part on a forwarding kiosk: what still waits to be
// forwarded, when the server was last reached, and "Reenviar ahora". Such a
// kiosk sends no mail, and the panel says so.
class ForwardPanel final : public QWidget
{
    Q_OBJECT

public:
    ForwardPanel(Forwarder& forwarder, QWidget* parent);

    QLabel* lblPendientes() const { return m_lblPendientes; }
    QLabel* lblContacto() const { return m_lblContacto; }
    QPushButton* btnReenviar() const { return m_btnReenviar; }

    // "2 médicos y 5 pedidos esperan para reenviarse al servidor." and the like.
    static QString pendingText(const ForwardStatus& status);
    static QString contactText(const ForwardStatus& status);

private:
    void showStatus(const ForwardStatus& status);

    QLabel* m_lblPendientes;
    QLabel* m_lblContacto;
    QPushButton* m_btnReenviar;
};
