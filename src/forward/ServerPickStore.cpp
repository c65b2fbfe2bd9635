#include "forward/ServerPickStore.h"

#include "core/Logging.h"
#include "data/Database.h"
#include "data/DmDatos.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

// The server's answer is not trusted: an identity that is no UUID, or one a
// physician of this kiosk has already, is not taken (his own stays, and the
// server finds him by his e-mail).
bool acceptable(Database& database, const QString& idGlobal)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    if (!uuid.match(idGlobal).hasMatch()) {
        qCWarning(lcForward) << "the server gave a physician an identity that is no UUID";
        return false;
    }
    QSqlQuery taken = database.prepare(QStringLiteral("SELECT 1 FROM Usuarios WHERE IdGlobal = ?"));
    taken.addBindValue(idGlobal);
    database.exec(taken);
    if (taken.next()) {
        qCWarning(lcForward) << "the server gave a physician the identity of another one here";
        return false;
    }
    return true;
}

} // namespace

int StoreServerPick(TdmDatos& data, const TRegistroKMX& physician, const ServerPick& pick)
{
    Database& database = data.DBconexion();
    // One transaction: forwarding never sees him under another identity.
    database.write([&] {
        const bool storedHere = data.FindUser(physician.email).has_value();
        const bool same = physician.email.compare(pick.physician.email, Qt::CaseInsensitive) == 0;
        const bool keep = !storedHere && same && acceptable(database, pick.idGlobal);
        data.SaveUser(-1, physician);
        if (!keep)
            return;
        QSqlQuery query = database.prepare(
            QStringLiteral("UPDATE Usuarios SET IdGlobal = ? WHERE IdUsuario = ?"));
        query.addBindValue(pick.idGlobal);
        query.addBindValue(data.CurrentUserId());
        database.exec(query);
    });
    return data.CurrentUserId();
}
