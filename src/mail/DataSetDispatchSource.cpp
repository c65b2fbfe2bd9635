#include "mail/DataSetDispatchSource.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "core/PersonalData.h"
#include "data/Database.h"
#include "data/SqlDataSet.h"
#include "data/YesNo.h"
#include "privacy/Erasure.h"

#include <QStringList>

namespace {

const QString kIdUsuario = QStringLiteral("IdUsuario");
// A session ended by the server is made anew this many times per operation:
// a mark that fails leaves an accepted mail to be sent again later.
constexpr int kAttempts = 10;

} // namespace

DataSetDispatchSource::DataSetDispatchSource(Database& database, SqlDataSet& usuarios,
                                             SqlDataSet& pedidos)
    : m_database(database)
    , m_usuarios(usuarios)
    , m_pedidos(pedidos)
    , m_claims(database)
    , m_tombstones(database)
{}

DataSetDispatchSource::~DataSetDispatchSource()
{
    // A walk that stopped still leaves no claim behind.
    try {
        ReleasePhysician();
    } catch (const CorvanaError& error) {
        qCWarning(lcMail).noquote() << "The last physician's claim was not ended:"
                                    << PersonalData::forLog(error.message(), lcMail());
    }
}

void DataSetDispatchSource::retrying(const std::function<void()>& work)
{
    for (int attempt = 1;; ++attempt) {
        try {
            work();
            return;
        } catch (const CorvanaError&) {
            if (attempt >= kAttempts || !m_database.lostSession())
                throw;
            qCInfo(lcMail) << "Trying again on a new connection";
        }
    }
}

int DataSetDispatchSource::PhysicianCount()
{
    return m_usuarios.recordCount();
}

qint64 DataSetDispatchSource::pendingOrders(const QVariant& physician)
{
    QSqlQuery count = m_database.prepare(
        QStringLiteral("SELECT COUNT(*) FROM Orders WHERE idUsuario = ? AND NOT %1")
            .arg(YesNo::sqlIsYes(m_database.engine(), QStringLiteral("Enviado"))));
    count.addBindValue(physician);
    m_database.exec(count);
    return count.next() ? count.value(0).toLongLong() : 0;
}

std::optional<PhysicianRequest> DataSetDispatchSource::SelectPhysician(int index)
{
    ReleasePhysician();
    PhysicianRequest request;
    bool held = false;
    bool forgotten = false;
    retrying([&] {
        m_usuarios.setRecNo(index + 1);
        const QVariant id = m_usuarios.value(kIdUsuario);
        request = PhysicianRequest();
        if (!m_claims.claim(id.toLongLong())) {
            // Left to the dispatcher that holds him, unless it is done.
            held = pendingOrders(id) > 0;
            if (held)
                qCInfo(lcMail) << "Physician" << index + 1 << "is being sent by another dispatcher";
            return;
        }
        m_claimedId = id;
        m_keepClaim = false;
        // Under the claim, so that no other dispatcher is mailing him.
        forgotten = m_tombstones.coversPhysician(id.toLongLong());
        if (forgotten) {
            Erasure(m_database).erase({id.toLongLong()});
            m_claimedId = QVariant();
            return;
        }
        request.nombre = m_usuarios.value(QStringLiteral("Nombre")).toString();
        request.apellido1 = m_usuarios.value(QStringLiteral("Apellido1")).toString();
        request.apellido2 = m_usuarios.value(QStringLiteral("Apellido2")).toString();
        request.email = m_usuarios.value(QStringLiteral("Email")).toString();
        request.especialidad = m_usuarios.value(QStringLiteral("especialidad")).toString();

        // Read now, under the claim: another dispatcher may have sent some
        // since the list was read.
        QSqlQuery orders = m_database.prepare(
            QStringLiteral("SELECT IdOrder, Pedido, %1 FROM Orders WHERE idUsuario = ? ORDER BY "
                           "IdOrder")
                .arg(YesNo::sqlIsYes(m_database.engine(), QStringLiteral("Enviado"))));
        orders.addBindValue(id);
        m_database.exec(orders);
        while (orders.next()) {
            TPendingOrder order;
            order.id = orders.value(0).toLongLong();
            order.pedido = orders.value(1).toString();
            order.enviado = orders.value(2).toBool();
            request.orders.append(order);
        }
    });
    if (held)
        return std::nullopt;
    if (forgotten) {
        qCInfo(lcMail) << "Physician" << index + 1
                       << "had a forgotten address: erased, nothing sent";
        try {
            Erasure(m_database).scrub();
        } catch (const CorvanaError& error) {
            qCWarning(lcMail).noquote() << "The database files were not scrubbed:"
                                        << PersonalData::forLog(error.message(), lcMail());
        }
    }
    return request;
}

QString DataSetDispatchSource::PhysicianEmail(int index)
{
    m_usuarios.setRecNo(index + 1);
    return m_usuarios.value(QStringLiteral("Email")).toString();
}

bool DataSetDispatchSource::ConfirmClaim()
{
    if (m_claimedId.isNull())
        return false;
    bool ours = false;
    retrying([&] { ours = m_claims.renew(m_claimedId.toLongLong()); });
    if (!ours) {
        qCWarning(lcMail) << "A physician's claim ran out and is held elsewhere; his mails wait";
        m_claimedId = QVariant();
    }
    return ours;
}

void DataSetDispatchSource::MarkSent(const QList<qint64>& orderIds, const QDateTime& when)
{
    if (m_claimedId.isNull())
        throw CorvanaError(QStringLiteral("No hay ningún médico seleccionado."));
    if (orderIds.isEmpty())
        return;
    QStringList marks;
    for (qsizetype i = 0; i < orderIds.size(); ++i)
        marks.append(QStringLiteral("?"));
    // Still pending in any stored form; or marked at this very moment, by a
    // first attempt whose commit was cut off before its answer arrived.
    const QString sql =
        QStringLiteral("UPDATE Orders SET Enviado = ?, Fecha = ? WHERE idUsuario = ? AND IdOrder "
                       "IN (%1) AND (NOT %2 OR Fecha = ?)")
            .arg(marks.join(QStringLiteral(", ")),
                 YesNo::sqlIsYes(m_database.engine(), QStringLiteral("Enviado")));
    try {
        retrying([&] {
            m_database.write([&] {
                if (!m_claims.renew(m_claimedId.toLongLong()))
                    throw CorvanaError(QStringLiteral(
                        "Otro envío ha tomado a este médico mientras se enviaba su correo; sus "
                        "pedidos no se han marcado como enviados."));
                QSqlQuery mark = m_database.prepare(sql);
                mark.addBindValue(true);
                mark.addBindValue(when);
                mark.addBindValue(m_claimedId);
                for (const qint64 id : orderIds)
                    mark.addBindValue(id);
                mark.addBindValue(when);
                m_database.exec(mark);
                const int marked = mark.numRowsAffected();
                if (marked != orderIds.size())
                    throw CorvanaError(
                        QStringLiteral("El servidor de correo aceptó el envío, pero solo se han "
                                       "podido marcar como enviados %1 de sus %2 pedidos.")
                            .arg(marked)
                            .arg(orderIds.size()));
            });
        });
    } catch (const CorvanaError&) {
        m_keepClaim = true;
        throw;
    }
}

void DataSetDispatchSource::ReleasePhysician()
{
    if (m_claimedId.isNull())
        return;
    const QVariant claimed = m_claimedId;
    m_claimedId = QVariant();
    if (m_keepClaim) {
        // The database failed him already: no more waiting on it.
        qCWarning(lcMail) << "A physician's claim is kept until it runs out: a mail of his was "
                             "accepted but not marked sent";
        return;
    }
    retrying([&] { m_claims.release(claimed.toLongLong()); });
    // The grid of orders shows his marks, read once when his mails are done.
    if (m_usuarios.value(kIdUsuario) == claimed)
        retrying([&] { m_pedidos.open(); });
}
