#include "visit/EnvioOrders.h"

#include "core/GlimUtils.h"
#include "core/Logging.h"
#include "data/DmDatos.h"
#include "data/GlobalIdentity.h"
#include "data/SqlDataSet.h"

#include <QSqlQuery>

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
    // Found by his e-mail in the table as it is now (he may have registered
    // on another kiosk), through its index: no other physician is read.
    const std::optional<int> id = data.FindUser(email);
    if (!id) {
        qCDebug(lcVisit) << "no physician has the e-mail" << email;
        return false;
    }
    Database& database = data.DBconexion();
    // All the orders or none: a second press after a failure stores no line twice.
    database.write([&] {
        QSqlQuery insert = database.prepare(
            QStringLiteral("INSERT INTO Orders (IdGlobal, idUsuario, Pedido) VALUES (?, ?, ?)"));
        for (const QString& order : orders) {
            insert.addBindValue(GlobalIdentity::newId());
            insert.addBindValue(*id);
            insert.addBindValue(order);
            database.exec(insert);
        }
    });
    // A grid of his orders shows them when next drawn.
    data.dbPedidos()->refresh();
    qCInfo(lcVisit) << "stored" << orders.size() << "orders for user" << *id;
    return true;
}
