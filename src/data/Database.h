#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <memory>

class ConnectionWatchdog;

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
// the thread that opened it. Failures throw CorvanaError. A PostgreSQL
// connection has TCP keepalives and every operation a bounded wait, so a
// server that went silent gives the lost-connection text, never a hang.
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
    // The longest wait for one PostgreSQL operation (15 s unless set; the
    // server cancels a statement after two thirds of it). Set before open().
    void setOperationTimeout(int milliseconds) { m_operationTimeoutMs = milliseconds; }

    void open();
    void close();
    bool isOpen() const;
    DatabaseEngine engine() const { return m_engine; }
    QSqlDatabase handle() const;

    // A query on this connection, prepared; throws when the text is refused.
    QSqlQuery prepare(const QString& sql) const;
    // Executes a prepared query; throws with a clear text when it fails.
    void exec(QSqlQuery& query) const;
    // PostgreSQL only: one statement with $n parameters sent as they are,
    // those marked binary as bytes (Qt's driver writes every value into the
    // statement's text, which the server then scans byte by byte). A null
    // QByteArray is NULL. The rows come back as text. Bounded and reported
    // as exec() is.
    QList<QList<QByteArray>> execParams(const QByteArray& sql, const QList<QByteArray>& values,
                                        const QList<bool>& binary) const;
    // Runs work inside one write transaction (immediate on SQLite, so the
    // write lock is taken at the start) and commits it; on any failure rolls
    // back and rethrows, so nothing is half-written. Inside another write the
    // work joins that one.
    void write(const std::function<void()>& work);

    // Schema helpers for the owners of tables and columns, made at open.
    bool hasTable(const QString& name) const;
    bool hasColumn(const QString& table, const QString& column) const;
    bool hasIndex(const QString& name) const;
    // Inside write(): kiosks changing the schema of one server at once take
    // turns (on SQLite the write lock already does it).
    void lockSchema() const;
    // A statement the server does not prepare (CREATE, ALTER); throws.
    void run(const QString& sql) const;

    // Whether the last failure ended a working session with the server (the
    // next operation makes a new one, which may well work), rather than
    // finding the server out of reach again.
    bool lostSession() const { return m_sessionLost; }

    // The Spanish text shown for a failure of this database.
    QString describe(const QSqlError& error) const;

private:
    void openSqlite(const QString& dataSource);
    void openPostgres(const QString& dataSource, const QString& catalog, const QString& user,
                      const QString& password);
    void createSchema();
    [[noreturn]] void fail(const QSqlError& error) const;
    bool connectionBroken() const;
    void reconnectIfLost() const;
    // While one lives, the operation's wait on the server is bounded.
    class Bounded;
    void setUpSession() const;
    void begin();
    void commit();
    void rollback() noexcept;

    QString m_connectionName;
    QString m_connectionString;
    QString m_location;
    DatabaseEngine m_engine = DatabaseEngine::SQLite;
    int m_busyTimeoutMs = 5000;
    int m_operationTimeoutMs = 15000;
    mutable int m_writeDepth = 0;
    mutable bool m_lost = false;
    mutable bool m_sessionLost = false;
    mutable int m_boundedDepth = 0;
    std::unique_ptr<ConnectionWatchdog> m_watchdog;
};
