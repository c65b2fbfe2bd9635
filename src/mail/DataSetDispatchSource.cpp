#include "mail/DataSetDispatchSource.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "data/Database.h"
#include "data/SqlDataSet.h"

namespace {

const QString kIdUsuario = QStringLiteral("IdUsuario");

// A yes/no column as stored by any version: a boolean, a number or a text.
bool isYes(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString() == QLatin1String("1") ||
               value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return value.toBool();
}

} // namespace

TDataSetDispatchSource::TDataSetDispatchSource(Database& database, SqlDataSet& usuarios,
                                               SqlDataSet& pedidos)
    : m_database(database)
    , m_usuarios(usuarios)
    , m_pedidos(pedidos)
{}

TDataSetDispatchSource::~TDataSetDispatchSource()
{
    // A walk that stopped still leaves no claim behind.
    try {
        ReleasePhysician();
    } catch (const CorvanaError& error) {
        qCWarning(lcMail).noquote()
            << "The last physician's claim was not ended:" << error.message();
    }
}

int TDataSetDispatchSource::PhysicianCount()
{
    return m_usuarios.recordCount();
}

std::optional<TPhysicianRequest> TDataSetDispatchSource::SelectPhysician(int index)
{
    ReleasePhysician();
    m_usuarios.setRecNo(index + 1);
    const QVariant id = m_usuarios.value(kIdUsuario);
    if (!m_database.claim(id.toLongLong())) {
        qCInfo(lcMail) << "Physician" << index + 1 << "is being sent by another dispatcher";
        return std::nullopt;
    }
    m_claimedId = id;

    TPhysicianRequest request;
    request.nombre = m_usuarios.value(QStringLiteral("Nombre")).toString();
    request.apellido1 = m_usuarios.value(QStringLiteral("Apellido1")).toString();
    request.apellido2 = m_usuarios.value(QStringLiteral("Apellido2")).toString();
    request.email = m_usuarios.value(QStringLiteral("Email")).toString();
    request.especialidad = m_usuarios.value(QStringLiteral("especialidad")).toString();

    // Read now, under the claim: another dispatcher may have sent some since
    // the list was read.
    QSqlQuery orders = m_database.prepare(QStringLiteral(
        "SELECT IdOrder, Pedido, Enviado FROM Orders WHERE idUsuario = ? ORDER BY IdOrder"));
    orders.addBindValue(id);
    m_database.exec(orders);
    while (orders.next()) {
        TPendingOrder order;
        order.id = orders.value(0).toLongLong();
        order.pedido = orders.value(1).toString();
        // A null Enviado is pending like a false one.
        order.enviado = isYes(orders.value(2));
        request.orders.append(order);
    }
    return request;
}

void TDataSetDispatchSource::MarkSent(const QList<qint64>& orderIds, const QDateTime& when)
{
    if (m_claimedId.isNull())
        throw CorvanaError(QStringLiteral("No hay ningún médico seleccionado."));
    m_database.write([&] {
        for (const qint64 id : orderIds) {
            QSqlQuery mark = m_database.prepare(
                QStringLiteral("UPDATE Orders SET Enviado = ?, Fecha = ? WHERE IdOrder = ? AND "
                               "idUsuario = ? AND (Enviado IS NULL OR Enviado = ?)"));
            mark.addBindValue(true);
            mark.addBindValue(when);
            mark.addBindValue(id);
            mark.addBindValue(m_claimedId);
            mark.addBindValue(false);
            m_database.exec(mark);
        }
    });
}

void TDataSetDispatchSource::ReleasePhysician()
{
    if (m_claimedId.isNull())
        return;
    const QVariant claimed = m_claimedId;
    m_claimedId = QVariant();
    m_database.release(claimed.toLongLong());
    // The grid of orders shows his marks, read once when his mails are done.
    if (m_usuarios.value(kIdUsuario) == claimed)
        m_pedidos.open();
}
