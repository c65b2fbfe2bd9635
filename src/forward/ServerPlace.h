#pragma once

#include <QString>

#include <optional>

class ConnectionString;

// A PostgreSQL database as a connection string names it: host, port and
// database; the login does not make it another one.
struct ServerPlace
{
    QString host;
    int port = 5432;
    QString catalog;
    bool valid = true; // false when Data Source's port is not a number

    friend bool operator==(const ServerPlace&, const ServerPlace&) = default;

    // nullopt when the string names no PostgreSQL database.
    static std::optional<ServerPlace> of(const ConnectionString& parts);
};
