#pragma once

#include <QString>

class Database;

// The program's advisory locks on a PostgreSQL server, all under one first
// key: taken inside the caller's transaction and held to its end. Nothing on
// SQLite, whose write lock already serialises.
class ServerLock final
{
public:
    enum class Kind
    {
        // Kiosks starting together change the schema one at a time.
        Schema = 0,
        // Writers of a shared server's physicians (privacy/ServerTurn).
        WritersTurn = 1,
    };

    static void take(const Database& database, Kind kind);
    // The lock's two keys, as the server's advisory lock functions take
    // them: "first, second".
    static QString keys(Kind kind);
};
