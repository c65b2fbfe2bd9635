#include "privacy/PhysicianRows.h"

#include "data/Database.h"

#include <algorithm>

QList<qint64> PhysicianRows::find(const Database& database, const QString& email)
{
    const QString wanted = email.trimmed();
    QList<qint64> ids;
    if (wanted.isEmpty())
        return ids;
    const bool ascii =
        std::all_of(wanted.cbegin(), wanted.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (database.engine() == DatabaseEngine::PostgreSQL || ascii) {
        QSqlQuery query = database.prepare(QStringLiteral(
            "SELECT IdUsuario FROM Usuarios WHERE lower(Email) = lower(?) ORDER BY IdUsuario"));
        query.addBindValue(wanted);
        database.exec(query);
        while (query.next())
            ids.append(query.value(0).toLongLong());
        return ids;
    }
    // SQLite lowers A to Z only: other letters are compared here, over every
    // address (an operator's command, not a screen's).
    QSqlQuery query = database.prepare(QStringLiteral(
        "SELECT IdUsuario, Email FROM Usuarios WHERE Email IS NOT NULL ORDER BY IdUsuario"));
    database.exec(query);
    const QString folded = wanted.toCaseFolded();
    while (query.next()) {
        if (query.value(1).toString().trimmed().toCaseFolded() == folded)
            ids.append(query.value(0).toLongLong());
    }
    return ids;
}
