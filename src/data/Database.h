#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <functional>

enum class DatabaseEngine
{
    SQLite,
    PostgreSQL
};

// The connection to the physicians' database, chosen by the "Provider" part
// of a connection string: "SQLite" (the "Data Source" is the database file) or
// "PostgreSQL" ("Data Source" is host[:port], with "Initial Catalog",
// "User ID" and "Password"). Opening creates the tables that are missing.
// Each instance has its own uniquely named Qt connection and must be used on
// the thread that opened it. Failures throw CorvanaError.
class Database final
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void setConnectionString(const QString& text) { m_connectionString = text; }
    const QString& connectionString() const { return m_connectionString; }
    // How long an SQLite write waits for another writer before it fails.
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    int busyTimeout() const { return m_busyTimeoutMs; }

    void open();
    void close();
    bool isOpen() const;
    DatabaseEngine engine() const { return m_engine; }
    QSqlDatabase handle() const;

    // A query on this connection, prepared; throws when the text is refused.
    QSqlQuery prepare(const QString& sql) const;
    // Executes a prepared query; throws with a clear text when it fails.
    void exec(QSqlQuery& query) const;
    // Runs work inside one write transaction (immediate on SQLite, so the
    // write lock is taken at the start) and commits it; on any failure rolls
    // back and rethrows, so nothing is half-written. Inside another write, or
    // while a claim holds SQLite's write lock, the work joins that one.
    void write(const std::function<void()>& work);

    // Claims a key (a physician) against every other connection until it is
    // released. PostgreSQL: an advisory lock; false at once when another
    // connection holds it. SQLite: the database's write lock, held in a
    // transaction that the writes meanwhile join and that the release
    // commits; another writer waits the busy timeout, then fails.
    bool claim(qint64 key);
    void release(qint64 key);

    // The Spanish text shown for a failure of this database.
    QString describe(const QSqlError& error) const;

private:
    void openSqlite(const QString& dataSource);
    void openPostgres(const QString& dataSource, const QString& catalog, const QString& user,
                      const QString& password);
    void createSchema();
    bool hasTable(const QString& name) const;
    bool hasIndex(const QString& name) const;
    void run(const QString& sql) const;
    [[noreturn]] void fail(const QSqlError& error) const;
    bool connectionLost(const QSqlError& error) const;
    void reconnectIfLost() const;
    void setUpSession() const;
    void begin();
    void commit();
    void rollback() noexcept;

    QString m_connectionName;
    QString m_connectionString;
    QString m_location;
    DatabaseEngine m_engine = DatabaseEngine::SQLite;
    int m_busyTimeoutMs = 5000;
    mutable int m_writeDepth = 0;
    mutable bool m_lost = false;
};
