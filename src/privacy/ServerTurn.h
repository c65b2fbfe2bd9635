#pragma once

class Database;

// The turn that writers of a shared server's physicians take, inside their
// transaction: forwarders storing a kiosk's rows, and erasures. So an address
// is never forgotten while a forwarded copy of it is being stored, and a
// forwarder never points a row at a physician an erasure is deleting.
// Nothing on SQLite, whose write lock already serialises.
class ServerTurn final
{
public:
    static void take(const Database& database);
};
