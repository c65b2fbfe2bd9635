/*
 * Shows a forwarding kiosk's state in two labels, refreshed on each statusChanged from the
 * Forwarder, with a button wired straight to forwardNow. The two static helpers build the label
 * texts from a ForwardStatus, so they can be used without a panel.
 */
#include "screens/ForwardPanel.h"

#include "forward/Forwarder.h"

#include <QLabel>
#include <QPushButton>

namespace {

QString counted(int count, const QString& one, const QString& many)
{
    // For example, 1 gives "1 médico" and 5 gives "5 médicos"; any count other than 1 takes the
    // plural.
    return count == 1 ? QStringLiteral("1 ") + one : QStringLiteral("%1 ").arg(count) + many;
}

} // namespace

ForwardPanel::ForwardPanel(Forwarder& forwarder, QWidget* parent)
    : QWidget(parent)
    , m_lblPendientes(new QLabel(this))
    , m_lblContacto(new QLabel(this))
    , m_btnReenviar(new QPushButton(QStringLiteral("Reenviar ahora"), this))
{
    setObjectName(QStringLiteral("pnlReenvio"));
    m_lblPendientes->setObjectName(QStringLiteral("lblPendientes"));
    m_lblPendientes->setGeometry(0, 0, 690, 22);
    m_lblContacto->setObjectName(QStringLiteral("lblContacto"));
    m_lblContacto->setGeometry(0, 22, 690, 22);
    auto* sinCorreo = new QLabel(
        QStringLiteral("Este quiosco no envía correo: los pedidos los envía el servidor."), this);
    sinCorreo->setObjectName(QStringLiteral("lblSinCorreo"));
    sinCorreo->setGeometry(0, 44, 690, 22);

    m_btnReenviar->setObjectName(QStringLiteral("btnReenviar"));
    m_btnReenviar->setGeometry(704, 0, 161, 41);
    m_btnReenviar->setCursor(Qt::PointingHandCursor);
    m_btnReenviar->setAutoDefault(false);
    connect(m_btnReenviar, &QPushButton::clicked, &forwarder, &Forwarder::forwardNow);
    connect(&forwarder, &Forwarder::statusChanged, this, &ForwardPanel::showStatus);
    // Filled once here so that the labels are right before the first status change arrives.
    showStatus(forwarder.status());
}

QString ForwardPanel::pendingText(const ForwardStatus& status)
{
    // Counts of zero or below count as nothing pending.
    if (status.pendingUsers <= 0 && status.pendingOrders <= 0)
        return QStringLiteral("No queda nada por reenviar al servidor.");
    QStringList parts;
    if (status.pendingUsers > 0)
        parts << counted(status.pendingUsers, QStringLiteral("médico"), QStringLiteral("médicos"));
    if (status.pendingOrders > 0)
        parts << counted(status.pendingOrders, QStringLiteral("pedido"), QStringLiteral("pedidos"));
    // For example, 2 users and 5 orders give "Esperan para reenviarse al servidor: 2 médicos y 5
    // pedidos."; with orders only there is one part and no "y".
    return QStringLiteral("Esperan para reenviarse al servidor: %1.")
        .arg(parts.join(QStringLiteral(" y ")));
}

QString ForwardPanel::contactText(const ForwardStatus& status)
{
    // An invalid lastContact means the server has never been reached; a valid one is shown in
    // local time.
    QString text = status.lastContact.isValid()
                       ? QStringLiteral("Último contacto con el servidor: %1.")
                             .arg(status.lastContact.toLocalTime().toString(
                                 QStringLiteral("dd/MM/yyyy HH:mm:ss")))
                       : QStringLiteral("Todavía no se ha contactado con el servidor.");
    // The failing note is added to either sentence.
    if (status.failing)
        text += QStringLiteral(" Ahora no responde; se sigue intentando.");
    return text;
}

void ForwardPanel::showStatus(const ForwardStatus& status)
{
    m_lblPendientes->setText(pendingText(status));
    m_lblContacto->setText(contactText(status));
}
