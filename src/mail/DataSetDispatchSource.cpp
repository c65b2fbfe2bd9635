#include "mail/DataSetDispatchSource.h"

#include "core/CorvanaError.h"
#include "data/SqlDataSet.h"

namespace {

const QString kIdUsuario = QStringLiteral("IdUsuario");
const QString kIdOrder = QStringLiteral("IdOrder");

} // namespace

TDataSetDispatchSource::TDataSetDispatchSource(SqlDataSet& usuarios, SqlDataSet& pedidos)
    : m_usuarios(usuarios)
    , m_pedidos(pedidos)
{}

int TDataSetDispatchSource::PhysicianCount()
{
    return m_usuarios.recordCount();
}

TPhysicianRequest TDataSetDispatchSource::SelectPhysician(int index)
{
    m_usuarios.setRecNo(index + 1);
    m_selectedId = m_usuarios.value(kIdUsuario);

    TPhysicianRequest request;
    request.nombre = m_usuarios.value(QStringLiteral("Nombre")).toString();
    request.apellido1 = m_usuarios.value(QStringLiteral("Apellido1")).toString();
    request.apellido2 = m_usuarios.value(QStringLiteral("Apellido2")).toString();
    request.email = m_usuarios.value(QStringLiteral("Email")).toString();
    request.especialidad = m_usuarios.value(QStringLiteral("especialidad")).toString();

    m_pedidos.first();
    while (!m_pedidos.eof()) {
        TPendingOrder order;
        order.id = m_pedidos.value(kIdOrder).toLongLong();
        order.pedido = m_pedidos.value(QStringLiteral("Pedido")).toString();
        // A null Enviado is pending like a false one.
        order.enviado = m_pedidos.value(QStringLiteral("Enviado")).toBool();
        request.orders.append(order);
        m_pedidos.next();
    }
    return request;
}

void TDataSetDispatchSource::returnToSelected()
{
    if (m_selectedId.isNull())
        throw CorvanaError(QStringLiteral("No hay ningún médico seleccionado."));
    if (m_usuarios.value(kIdUsuario) != m_selectedId &&
        !m_usuarios.locate(kIdUsuario, m_selectedId))
        throw CorvanaError(
            QStringLiteral("No se encuentra el médico %1.").arg(m_selectedId.toString()));
}

void TDataSetDispatchSource::MarkSent(const QList<qint64>& orderIds, const QDateTime& when)
{
    returnToSelected();
    for (const qint64 id : orderIds) {
        if (!m_pedidos.locate(kIdOrder, id))
            throw CorvanaError(QStringLiteral("No se encuentra el pedido %1.").arg(id));
        m_pedidos.edit();
        try {
            m_pedidos.setValue(QStringLiteral("Enviado"), true);
            m_pedidos.setValue(QStringLiteral("Fecha"), when);
            m_pedidos.post();
        } catch (...) {
            m_pedidos.cancel();
            throw;
        }
    }
}
