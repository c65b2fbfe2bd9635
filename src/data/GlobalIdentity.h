#pragma once

#include <QDateTime>
#include <QString>

class Database;

// The identity a physician and an order keep wherever they are stored: a
// UUID made where the row was first stored (IdGlobal of Usuarios and Orders),
// and the moment of a physician's last registration (Usuarios.FechaRegistro,
// UTC), which decides whose data wins when two kiosks registered him.
class GlobalIdentity final
{
public:
    // A new identity: a random UUID, lower case, with hyphens.
    static QString newId();
    // Run at open: the columns and their unique indexes where missing, and
    // an identity for every row without one.
    static void upgrade(Database& database);
    // Every row of Usuarios and Orders stored without an identity (by an
    // older program beside this one) gets one.
    static void fillMissing(Database& database);
    // Inside the write that stored the physician: his registration's moment,
    // and his identity if he has none yet.
    static void stampRegistration(Database& database, int userId,
                                  const QDateTime& when = QDateTime::currentDateTimeUtc());
};
