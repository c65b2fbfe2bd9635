#pragma once

#include "data/RegistroKMX.h"

#include <QString>

#include <optional>

class Database;

// The physicians' table one row at a time, whatever its size: a physician
// found by his e-mail or his key through an index, read and written alone.
// prepare() makes the indexes that this and the user picker need where they
// are missing. Failures throw CorvanaError.
class UserDirectory final
{
public:
    explicit UserDirectory(Database& database);

    // Run once the database is open. A database that refuses an index (the
    // tables belong to another login) works on without it, more slowly.
    void prepare();
    // Whether the index of the picker's order exists.
    bool hasOrderIndex() const { return m_orderIndex; }
    // Whether the physicians' table has an index of this name.
    bool indexExists(const QString& name) const;

    // The key of the physician whose e-mail equals email ignoring case (of
    // several, the first in surname order).
    std::optional<int> findByEmail(const QString& email) const;
    // The stored data of one physician, with his signature.
    std::optional<TRegistroKMX> read(int id) const;
    // Stores a physician in the row with key picked when it still exists,
    // else in the row with his e-mail, else in a new row; nEspecialidad and
    // nProvincia are left as they are. Returns the row's key.
    int save(int picked, const TRegistroKMX& physician);

    static const QString kOrderIndex;

private:
    void createIndex(const QString& name, const QString& columns);
    void dropIndex(const QString& name);
    bool update(int id, const TRegistroKMX& physician);
    int insert(const TRegistroKMX& physician);

    Database& m_database;
    bool m_orderIndex = false;
};
