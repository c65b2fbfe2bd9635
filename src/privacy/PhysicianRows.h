#pragma once

#include <QList>
#include <QString>

class Database;

// The rows of Usuarios that hold one address, compared ignoring case: all of
// them, since a database brought over from elsewhere may hold two.
class PhysicianRows final
{
public:
    // Their keys, in key order; empty when nobody has the address.
    static QList<qint64> find(const Database& database, const QString& email);
};
