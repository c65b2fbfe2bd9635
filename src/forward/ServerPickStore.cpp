#include "forward/ServerPickStore.h"

#include "data/Database.h"
#include "data/DmDatos.h"

#include <QSqlQuery>

int StoreServerPick(TdmDatos& data, const TRegistroKMX& physician, const ServerPick& pick)
{
    Database& database = data.DBconexion();
    // One transaction: forwarding never sees him under another identity.
    database.write([&] {
        const bool storedHere = data.FindUser(physician.email).has_value();
        data.SaveUser(-1, physician);
        if (storedHere || pick.idGlobal.isEmpty() ||
            physician.email.compare(pick.physician.email, Qt::CaseInsensitive) != 0)
            return;
        QSqlQuery query = database.prepare(
            QStringLiteral("UPDATE Usuarios SET IdGlobal = ? WHERE IdUsuario = ?"));
        query.addBindValue(pick.idGlobal);
        query.addBindValue(data.CurrentUserId());
        database.exec(query);
    });
    return data.CurrentUserId();
}
