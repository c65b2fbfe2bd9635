#include "privacy/ConsentWithdrawal.h"

#include "core/Logging.h"
#include "data/Database.h"
#include "privacy/StoredMoment.h"

int ConsentWithdrawal::withdraw(Database& database, const QList<qint64>& ids, const QDateTime& when)
{
    int withdrawn = 0;
    if (!database.hasTable(QStringLiteral("Consentimientos")))
        return withdrawn;
    database.write([&] {
        for (const qint64 id : ids) {
            QSqlQuery update = database.prepare(
                QStringLiteral("UPDATE Consentimientos SET Baja = ? WHERE IdUsuario = ? AND "
                               "Comunicaciones = 1 AND Baja IS NULL"));
            update.addBindValue(StoredMoment::text(when));
            update.addBindValue(id);
            database.exec(update);
            withdrawn += update.numRowsAffected();
        }
    });
    qCInfo(lcPrivacy) << "promotional consent withdrawn in" << withdrawn << "consent records";
    return withdrawn;
}
