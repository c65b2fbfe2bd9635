#include "visit/EnvioOrders.h"

#include "core/GlimUtils.h"
#include "core/Logging.h"
#include "data/DmDatos.h"
#include "data/SqlDataSet.h"

QString StripTags(const QString& text)
{
    QString result = text;
    for (;;) {
        const qsizetype open = result.indexOf(QLatin1Char('<'));
        if (open < 0)
            break;
        const qsizetype close = result.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            break;
        result.remove(open, close - open + 1);
    }
    return result;
}

QString OrderText(const QString& line)
{
    return TrimControls(StripTags(line));
}

bool StoreOrders(TdmDatos& data, const QString& email, const QStringList& orders)
{
    // The table as it is now: he may have registered on another kiosk.
    SqlDataSet* users = data.dbUsuarios();
    users->open();
    if (!users->locate(QStringLiteral("email"), email)) {
        qCDebug(lcVisit) << "no physician has the e-mail" << email;
        return false;
    }
    const QVariant id = users->value(QStringLiteral("IdUsuario"));
    SqlDataSet* table = data.dbPedidos();
    // All the orders or none: a second press after a failure stores no line twice.
    try {
        data.DBconexion().write([&] {
            for (const QString& order : orders) {
                table->append();
                table->setValue(QStringLiteral("IdUsuario"), id);
                table->setValue(QStringLiteral("Pedido"), order);
                table->post();
            }
        });
    } catch (...) {
        // The row must not be posted later by a move of the data set, and
        // rows posted before the failure were undone with it.
        table->cancel();
        table->open();
        throw;
    }
    qCInfo(lcVisit) << "stored" << orders.size() << "orders for user" << id.toInt();
    return true;
}
