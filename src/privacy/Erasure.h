#pragma once

#include <QList>
#include <QString>

#include <optional>

class Database;

// What an erasure removed.
struct ErasedRows
{
    int physicians = 0;
    int orders = 0;
    int consents = 0;
};

// Erases physicians for good: their rows of Usuarios (with the signature),
// their orders, consent records and dispatch claims, and then what the
// database files could still hold of them. Failures throw CorvanaError.
class Erasure final
{
public:
    explicit Erasure(Database& database);

    // Deletes these physicians and all their rows, in one write (joining the
    // caller's), in the writers' turn of a shared server (ServerTurn). On
    // SQLite the connection overwrites what it deletes.
    ErasedRows erase(const QList<qint64>& ids);
    // Leaves no trace of deleted rows in the database's files: SQLite's free
    // pages and its write-ahead log (VACUUM, then a truncating
    // checkpoint); on PostgreSQL the tables are vacuumed. Throws when another
    // connection keeps the log from being emptied: the rows are gone, their
    // traces wait for the next scrub.
    void scrub();
    // Erases every physician with the address and keeps only his tombstone,
    // then scrubs. An address forgotten before and stored again is erased
    // again; one forgotten and not stored only scrubs again. Nothing when the
    // address is neither stored nor forgotten.
    std::optional<ErasedRows> forget(const QString& email);

private:
    int deleteRows(const QString& sql, qint64 id);
    void execute(const QString& sql);

    Database& m_database;
};
