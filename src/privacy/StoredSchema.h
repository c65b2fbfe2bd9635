#pragma once

#include <QString>

class Database;

// Which tables and columns a database holds: other versions of the program
// add some (consent records, registration moments) that are used when there.
class StoredSchema final
{
public:
    static bool hasTable(const Database& database, const QString& table);
    static bool hasColumn(const Database& database, const QString& table, const QString& column);
};
