/*
 * Opens one named Qt SQL connection to SQLite or PostgreSQL, chosen by the Provider part of the
 * connection string, and creates the tables and indexes it needs. Statements go through prepare,
 * exec, run or execParams, and their errors go through fail, which throws CorvanaError. For
 * PostgreSQL, Bounded arms the watchdog around the outermost operation so a silent server is cut
 * off. fail marks such a loss and reconnectIfLost makes a new session at the next operation,
 * except inside a write. write nests: only the outermost call begins and commits, and any
 * exception rolls the whole of it back.
 */
#include "data/Database.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "core/PrivateFiles.h"
#include "data/ConnectionString.h"
#include "data/ConnectionWatchdog.h"
#include "data/DatabaseError.h"
#include "data/GlobalIdentity.h"
#include "data/ServerLock.h"
#include "data/ServerTls.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QStringList>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

const QString kProviderHelp = QStringLiteral(
    "Escriba en la sección CONEXION de DAT\\CONF.INI «Provider=SQLite;» para un archivo de "
    "base de datos o «Provider=PostgreSQL;» para un servidor.");

// Each Database gets its own Qt connection name, so instances never share a QSqlDatabase
// registration; the atomic counter keeps names distinct across threads.
QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("corvana-db-%1").arg(++counter);
}

// Access providers are recognised only to refuse them with a specific message.
bool isAccessProvider(const QString& provider)
{
    const QString p = provider.trimmed();
    return p.startsWith(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive) ||
           p.startsWith(QLatin1String("Microsoft.ACE.OLEDB"), Qt::CaseInsensitive);
}

// The connection under a Qt PostgreSQL connection, or none.
PGconn* pgConnection(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    // The driver wraps its native pointer in a QVariant, so the type name is checked before the
    // cast.
    const QVariant handle = db.driver()->handle();
    // Named after the typedef or after the struct behind it.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    // data() points at the stored PGconn pointer; one dereference gives the connection.
    return *static_cast<PGconn* const*>(handle.data());
}

// libpq's words for a server that the TLS settings turned away, in Spanish.
QString tlsFailure(const QString& primary)
{
    // This matches libpq's English texts; any other text is returned unchanged.
    if (primary.contains(QLatin1String("server does not support SSL")))
        return QStringLiteral("el servidor no ofrece una conexión cifrada (SSL); la contraseña no "
                              "se envía sin cifrar");
    if (primary.contains(QLatin1String("certificate verify failed")) ||
        primary.contains(QLatin1String("does not match host name")))
        return QStringLiteral("el certificado del servidor no es de una autoridad de confianza "
                              "(«CertificadoRaiz») o no es de ese servidor; no se envía la "
                              "contraseña (%1)")
            .arg(primary);
    return primary;
}

} // namespace

// Arms the watchdog for the outermost operation on a PostgreSQL connection.
class Database::Bounded final
{
public:
    explicit Bounded(const Database& db)
        : m_db(db)
    {
        // The depth lives on a const Database, and only the step from 0 to 1 arms. An operation
        // called inside another keeps the outer deadline.
        if (m_db.m_engine != DatabaseEngine::PostgreSQL || m_db.m_boundedDepth++ > 0)
            return;
        PGconn* conn = pgConnection(m_db.handle());
        // With no PGconn, a socket of -1 is armed, which the watchdog leaves alone. The limit is
        // m_operationTimeoutMs.
        m_db.m_watchdog->arm(conn ? PQsocket(conn) : -1,
                             std::chrono::milliseconds(m_db.m_operationTimeoutMs));
    }
    ~Bounded()
    {
        // Only the last Bounded to end disarms; after that the watchdog no longer touches the
        // socket.
        if (m_db.m_engine != DatabaseEngine::PostgreSQL || --m_db.m_boundedDepth > 0)
            return;
        m_db.m_watchdog->disarm();
    }
    Bounded(const Bounded&) = delete;
    Bounded& operator=(const Bounded&) = delete;

private:
    const Database& m_db;
};

Database::Database()
    : m_connectionName(nextConnectionName())
    , m_watchdog(std::make_unique<ConnectionWatchdog>())
{}

Database::~Database()
{
    close();
}

QSqlDatabase Database::handle() const
{
    // The false argument fetches the registered connection without opening it.
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::isOpen() const
{
    // A server connection that was dropped, or that the driver gave up,
    // counts as open: the next operation makes it anew.
    return QSqlDatabase::contains(m_connectionName) &&
           (m_engine == DatabaseEngine::PostgreSQL || handle().isOpen());
}

void Database::close()
{
    // Closing resets the write nesting, so a later open starts outside any transaction.
    m_writeDepth = 0;
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        // The local copy is scoped so it is gone before removeDatabase, which Qt expects for a
        // connection no longer in use.
        QSqlDatabase db = handle();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::open()
{
    // open always starts from a closed connection, so it also serves to reopen.
    close();
    const ConnectionString parts(m_connectionString);
    const QString provider = parts.value(QStringLiteral("Provider")).trimmed();
    if (provider.isEmpty())
        throw CorvanaError(
            QStringLiteral("La conexión con la base de datos no indica el proveedor. ") +
            kProviderHelp);
    if (isAccessProvider(provider))
        throw CorvanaError(
            QStringLiteral("Este programa no puede abrir bases de datos de Access (proveedor "
                           "«%1»). ")
                .arg(provider) +
            kProviderHelp);

    const QString dataSource = parts.value(QStringLiteral("Data Source")).trimmed();
    // Provider names compare ignoring case: "sqlite" and "SQLite" both select SQLite.
    if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
        m_engine = DatabaseEngine::SQLite;
        openSqlite(dataSource);
    } else if (provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
        m_engine = DatabaseEngine::PostgreSQL;
        openPostgres(dataSource, parts.value(QStringLiteral("Initial Catalog")),
                     parts.value(QStringLiteral("User ID")),
                     parts.value(QStringLiteral("Password")));
    } else {
        throw CorvanaError(
            QStringLiteral("El proveedor de base de datos «%1» no es válido. ").arg(provider) +
            kProviderHelp);
    }
    // A schema failure closes the connection again, so a failed open leaves nothing registered.
    try {
        createSchema();
    } catch (...) {
        close();
        throw;
    }
    qCInfo(lcData) << "database open:" << m_location;
}

void Database::openSqlite(const QString& dataSource)
{
    // m_location keeps the data source as written, for error messages.
    m_location = dataSource;
    const QString path = PathResolver::resolve(dataSource);
    const QFileInfo info(path);
    // The file may be missing but its folder must exist; a path that names a folder is refused.
    if (dataSource.isEmpty() || !info.absoluteDir().exists() || info.isDir())
        throw CorvanaError(
            QStringLiteral("No se encuentra la base de datos «%1».").arg(dataSource));

    // A new database is its user's alone from its first byte; SQLite gives
    // its journals (-wal, -shm) the database file's mode.
    if (!info.exists() && !PrivateFiles::makeFile(info.absoluteFilePath()))
        throw CorvanaError(
            QStringLiteral("No se ha podido crear la base de datos «%1».").arg(dataSource));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(info.absoluteFilePath());
    // A locked database is waited on for up to m_busyTimeoutMs milliseconds.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
    if (!db.open()) {
        const QString text = describe(db.lastError());
        // The local handle is dropped before close, so removeDatabase finds no copy still in use.
        db = QSqlDatabase();
        close();
        throw CorvanaError(text);
    }
    try {
        // Readers never block the writer, and a second writer waits for the
        // busy timeout instead of failing at once.
        run(QStringLiteral("PRAGMA journal_mode=WAL"));
        // Every stored registration survives a power cut too.
        run(QStringLiteral("PRAGMA synchronous=FULL"));
    } catch (...) {
        db = QSqlDatabase();
        close();
        throw;
    }
}

void Database::openPostgres(const QString& dataSource, const QString& catalog, const QString& user,
                            const QString& password)
{
    // The location in messages reads host[:port]/catalog.
    m_location = dataSource + QLatin1Char('/') + catalog;
    // A server that is not this computer is reached over TLS and its
    // certificate verified; nothing goes to one that the settings would
    // reach unverified.
    const ServerTls tls{ConnectionString(m_connectionString)};
    if (!tls.refusal().isEmpty())
        throw CorvanaError(
            QStringLiteral("No se conecta con el servidor de base de datos «%1»: %2.")
                .arg(dataSource, tls.refusal()));
    QString host = dataSource;
    int port = -1;
    // The last colon splits off the port: "db.local:5433" gives host db.local and port 5433. A
    // colon at position 0 is not taken as a separator.
    const qsizetype colon = dataSource.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        port = dataSource.mid(colon + 1).toInt(&ok);
        // Port text that is not a number is refused rather than ignored.
        if (!ok)
            throw CorvanaError(
                QStringLiteral("El servidor de base de datos «%1» no es válido.").arg(dataSource));
        host = dataSource.left(colon);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    // An empty host means this computer, reached at 127.0.0.1.
    db.setHostName(host.isEmpty() ? QStringLiteral("127.0.0.1") : host);
    if (port > 0)
        db.setPort(port);
    db.setDatabaseName(catalog);
    db.setUserName(user);
    // The connect_timeout set below is the operation timeout in whole seconds, kept within 2 to
    // 10: 30000 ms gives 10, 3000 gives 3 and 1500 gives 2. tcp_user_timeout takes the
    // milliseconds unchanged.
    db.setPassword(password);
    // A server or network that goes silent is noticed within seconds:
    // keepalives while waiting for an answer, and unacknowledged data given
    // up after tcp_user_timeout.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=5;"
                                        "keepalives_interval=2;keepalives_count=3;"
                                        "tcp_user_timeout=%2;")
                             .arg(std::clamp(m_operationTimeoutMs / 1000, 2, 10))
                             .arg(m_operationTimeoutMs) +
                         tls.connectOptions());
    // Said at every connection made so, not only once: whoever reads the log
    // of any start sees it.
    if (tls.clearByChoice())
        qCWarning(lcData).noquote() << "connecting in clear to the database server" << dataSource
                                    << "(SSL=disable in CONF.INI): the password and the "
                                       "physicians' data cross the network unencrypted";
    // The failure is classed as a broken connection, and tlsFailure rewrites TLS refusals into
    // Spanish.
    if (!db.open()) {
        const QString text =
            QStringLiteral("No se ha podido conectar con el servidor de base de datos «%1»: %2")
                .arg(dataSource,
                     tlsFailure(DatabaseError(db.lastError(), false, true).primaryText()));
        db = QSqlDatabase();
        close();
        throw CorvanaError(text);
    }
    // A new connection clears the lost flag, and the session settings are applied at once.
    m_lost = false;
    setUpSession();
}

bool Database::hasIndex(const QString& name) const
{
    // SQLite compares index names ignoring case. PostgreSQL compares with the lowered name, since
    // it stores unquoted identifiers in lower case.
    QSqlQuery query = prepare(m_engine == DatabaseEngine::SQLite
                                  ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = "
                                                   "'index' AND lower(name) = lower(?)")
                                  : QStringLiteral("SELECT 1 FROM pg_indexes WHERE indexname = "
                                                   "lower(?)"));
    query.addBindValue(name);
    exec(query);
    return query.next();
}

bool Database::hasColumn(const QString& table, const QString& column) const
{
    QSqlQuery query = prepare(
        m_engine == DatabaseEngine::SQLite
            ? QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE lower(name) = lower(?)")
            : QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_schema = "
                             "current_schema() AND table_name = lower(?) AND column_name = "
                             "lower(?)"));
    query.addBindValue(table);
    query.addBindValue(column);
    exec(query);
    return query.next();
}

bool Database::hasTable(const QString& name) const
{
    // tables() asks the server, so it is bounded like any statement.
    const Bounded bounded(*this);
    const QStringList tables = handle().tables(QSql::Tables);
    for (const QString& table : tables) {
        if (table.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void Database::lockSchema() const
{
    ServerLock::take(*this, ServerLock::Kind::Schema);
}

void Database::createSchema()
{
    const bool sqlite = m_engine == DatabaseEngine::SQLite;
    const QString key = sqlite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                               : QStringLiteral("SERIAL PRIMARY KEY");
    const QString blob = sqlite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA");
    const QString yesNo = QStringLiteral("BOOLEAN");
    const QString dateTime = sqlite ? QStringLiteral("DATETIME") : QStringLiteral("TIMESTAMP");
    // The checks run before any write, so a database that has everything opens without a
    // transaction.
    const bool needUsers = !hasTable(QStringLiteral("Usuarios"));
    const bool needOrders = !hasTable(QStringLiteral("Orders"));
    // Kiosks starting together on an empty server: one creates, the others
    // wait for it and then find everything there.
    if (needUsers || needOrders)
        write([&] {
            // The lock is taken first and the statements say IF NOT EXISTS, so a kiosk that waited
            // finds the tables made and creates nothing.
            lockSchema();
            run(QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS Usuarios (IdUsuario %1, Nombre TEXT, "
                    "Apellido1 TEXT, Apellido2 TEXT, Email TEXT, especialidad TEXT, "
                    "nEspecialidad INTEGER, Provincia TEXT, nProvincia INTEGER, Firma %2)")
                    .arg(key, blob));
            run(QStringLiteral("CREATE TABLE IF NOT EXISTS Orders (IdOrder %1, idUsuario INTEGER, "
                               "Pedido TEXT, Enviado %2, Fecha %3)")
                    .arg(key, yesNo, dateTime));
            run(QStringLiteral(
                "CREATE INDEX IF NOT EXISTS IX_Orders_idUsuario ON Orders (idUsuario)"));
        });
    // Missing names are empty and the join is trimmed: with only Orders created, the log reads
    // "Orders".
    if (needUsers || needOrders)
        qCInfo(lcData).noquote() << "created tables:"
                                 << QStringList{needUsers ? QStringLiteral("Usuarios") : QString(),
                                                needOrders ? QStringLiteral("Orders") : QString()}
                                        .join(QLatin1Char(' '))
                                        .trimmed();
    // The physicians a dispatcher is sending, each until a moment (seconds
    // since 1970 by the database's clock); databases made before it gain it.
    if (!hasTable(QStringLiteral("EnviosEnCurso")))
        write([&] {
            lockSchema();
            run(QStringLiteral("CREATE TABLE IF NOT EXISTS EnviosEnCurso (IdUsuario INTEGER "
                               "PRIMARY KEY, Despachador TEXT NOT NULL, Hasta BIGINT NOT NULL)"));
        });
    GlobalIdentity::upgrade(*this);
    // One physician, one row. A database that already holds two rows with one
    // address works on without the index until they are merged.
    if (hasIndex(QStringLiteral("UX_Usuarios_Email")))
        return;
    // Only CorvanaError, which fail throws, is caught: the write has already rolled back, and
    // opening goes on without the index.
    try {
        write([&] {
            lockSchema();
            run(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS UX_Usuarios_Email ON Usuarios "
                               "(lower(Email))"));
        });
    } catch (const CorvanaError& error) {
        qCWarning(lcData).noquote()
            << "Some physicians share one e-mail address; no unique index on it until their "
               "rows are merged:"
            << error.message();
    }
}

QSqlQuery Database::prepare(const QString& sql) const
{
    // The reconnect comes before Bounded, so its own session statements are bounded separately.
    reconnectIfLost();
    const Bounded bounded(*this);
    QSqlQuery query(handle());
    if (!query.prepare(sql))
        fail(query.lastError());
    // Each success clears m_sessionLost, which fail sets on a lost connection.
    m_sessionLost = false;
    return query;
}

void Database::exec(QSqlQuery& query) const
{
    const Bounded bounded(*this);
    // No reconnect here: the query belongs to the session it was prepared on.
    if (!query.exec())
        fail(query.lastError());
    m_sessionLost = false;
}

QList<QList<QByteArray>> Database::execParams(const QByteArray& sql,
                                              const QList<QByteArray>& values,
                                              const QList<bool>& binary) const
{
    // This path talks to libpq directly, so it exists only for PostgreSQL.
    if (m_engine != DatabaseEngine::PostgreSQL)
        throw CorvanaError(QStringLiteral("La base de datos no es un servidor PostgreSQL."));
    reconnectIfLost();
    const Bounded bounded(*this);
    PGconn* conn = pgConnection(handle());
    std::vector<const char*> params;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (qsizetype i = 0; i < values.size(); ++i) {
        // A null QByteArray is sent as SQL NULL. libpq reads the lengths only for binary
        // parameters, and parameters past the end of binary are sent as text.
        params.push_back(values[i].isNull() ? nullptr : values[i].constData());
        lengths.push_back(static_cast<int>(values[i].size()));
        formats.push_back(i < binary.size() && binary[i] ? 1 : 0);
    }
    // Without a PGconn nothing is sent, and the call counts as a fatal error.
    PGresult* result = conn
                           ? PQexecParams(conn, sql.constData(), static_cast<int>(params.size()),
                                          nullptr, params.data(), lengths.data(), formats.data(), 0)
                           : nullptr;
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // The message comes from the result if there is one, else from the connection, else it is
        // empty.
        const QString message = QString::fromUtf8(result ? PQresultErrorMessage(result)
                                                  : conn ? PQerrorMessage(conn)
                                                         : "");
        const QString state =
            QString::fromLatin1(result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr);
        // The result is freed before fail, which always throws.
        PQclear(result);
        fail(QSqlError(message, message, QSqlError::StatementError, state));
    }
    QList<QList<QByteArray>> rows;
    for (int r = 0; r < PQntuples(result); ++r) {
        QList<QByteArray> row;
        for (int c = 0; c < PQnfields(result); ++c)
            row.append(PQgetisnull(result, r, c) ? QByteArray()
                                                 : QByteArray(PQgetvalue(result, r, c)));
        rows.append(row);
    }
    PQclear(result);
    m_sessionLost = false;
    return rows;
}

void Database::run(const QString& sql) const
{
    const Bounded bounded(*this);
    QSqlQuery query(handle());
    // run executes the text directly, without preparing it and without reconnecting.
    if (!query.exec(sql))
        fail(query.lastError());
    m_sessionLost = false;
}

bool Database::connectionBroken() const
{
    if (m_engine != DatabaseEngine::PostgreSQL)
        return false;
    // A fired watchdog has shut the socket down, so the connection counts as broken whatever libpq
    // reports.
    if (m_watchdog->fired() || !handle().isOpen())
        return true;
    PGconn* conn = pgConnection(handle());
    return !conn || PQstatus(conn) == CONNECTION_BAD;
}

void Database::fail(const QSqlError& error) const
{
    // connectionBroken is asked at the moment of failure, so a cut made by the watchdog is classed
    // as ConnectionLost.
    const DatabaseError failure(error, m_engine == DatabaseEngine::SQLite, connectionBroken());
    qCDebug(lcData).noquote() << "database error" << error.nativeErrorCode() << failure.fullText();
    // A server that went away (a restart, a network cut, no answer in time):
    // the connection is made anew by the next operation.
    m_sessionLost = failure.kind() == DatabaseError::Kind::ConnectionLost;
    if (m_sessionLost) {
        // Only the first loss is logged until a reconnect clears m_lost, so a run of failures logs
        // once.
        if (!m_lost)
            qCWarning(lcData).noquote()
                << "connection to the database server lost:"
                << (m_watchdog->fired()
                        ? QStringLiteral("no answer within %1 ms").arg(m_operationTimeoutMs)
                        : failure.primaryText());
        m_lost = true;
    }
    // fail always ends by throwing.
    throw CorvanaError(failure.describe(m_location));
}

void Database::reconnectIfLost() const
{
    // A new session is made only for a registered PostgreSQL connection that is marked lost or
    // found closed.
    if (m_engine != DatabaseEngine::PostgreSQL || !QSqlDatabase::contains(m_connectionName) ||
        (!m_lost && handle().isOpen()))
        return;
    // Never half a transaction on one session and the rest on the next.
    if (m_writeDepth > 0) {
        // Both flags are set, so the current write fails through to its rollback and the next
        // operation after it reconnects.
        m_lost = true;
        m_sessionLost = true;
        throw CorvanaError(DatabaseError::connectionLostText(m_location));
    }
    QSqlDatabase db = handle();
    db.close();
    // If reopening fails, the connection stays unusable and the next operation tries again.
    if (!db.open()) {
        m_sessionLost = false;
        qCWarning(lcData).noquote() << "the database server cannot be reached:"
                                    << DatabaseError(db.lastError(), false, true).primaryText();
        throw CorvanaError(DatabaseError::connectionLostText(m_location));
    }
    m_lost = false;
    // A new session has no open transaction.
    m_writeDepth = 0;
    setUpSession();
    qCInfo(lcData) << "connection to the database server made anew";
}

void Database::setUpSession() const
{
    if (m_engine != DatabaseEngine::PostgreSQL)
        return;
    // Sending dates travel as moments in UTC; the server keeps and gives
    // them back in UTC whatever its own time zone, so every kiosk and the
    // dispatcher show the same moment in their local time.
    run(QStringLiteral("SET TIME ZONE 'UTC'"));
    // A statement the server cannot finish (a lock held elsewhere) ends with
    // its own message before the connection's bound is reached.
    run(QStringLiteral("SET statement_timeout = %1").arg(m_operationTimeoutMs * 2 / 3));
    // Every query of a kiosk reads along an index, a page or a count: helper
    // processes take longer to start than they save, and take the shared
    // server's processors from the other kiosks.
    run(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
}

void Database::begin()
{
    reconnectIfLost();
    if (m_engine == DatabaseEngine::SQLite) {
        // BEGIN IMMEDIATE takes SQLite's write lock at once, so a second writer waits at begin for
        // the busy timeout.
        run(QStringLiteral("BEGIN IMMEDIATE"));
        return;
    }
    const Bounded bounded(*this);
    QSqlDatabase db = handle();
    if (!db.transaction())
        fail(db.lastError());
}

void Database::commit()
{
    if (m_engine == DatabaseEngine::SQLite) {
        run(QStringLiteral("COMMIT"));
        return;
    }
    const Bounded bounded(*this);
    QSqlDatabase db = handle();
    if (!db.commit())
        fail(db.lastError());
}

void Database::rollback() noexcept
{
    if (m_engine == DatabaseEngine::SQLite) {
        QSqlQuery query(handle());
        // The result is ignored, since rollback is noexcept and runs on failure paths.
        query.exec(QStringLiteral("ROLLBACK"));
        return;
    }
    const Bounded bounded(*this);
    handle().rollback();
}

void Database::write(const std::function<void()>& work)
{
    if (!isOpen())
        throw CorvanaError(QStringLiteral("La base de datos no está abierta."));
    // A nested write runs inside the outer transaction; its exception reaches the outer call,
    // which rolls everything back.
    if (m_writeDepth > 0) {
        work();
        return;
    }
    begin();
    // The depth is set only after begin succeeds, so a failed begin leaves it at 0.
    m_writeDepth = 1;
    try {
        work();
        // The depth is back to 0 before commit, and the catch resets it too, so every way out
        // leaves no nesting behind.
        m_writeDepth = 0;
        commit();
    } catch (...) {
        m_writeDepth = 0;
        rollback();
        throw;
    }
}

QString Database::describe(const QSqlError& error) const
{
    // Gives the message for a failure outside fail, as when opening SQLite, with the same
    // classification fail uses.
    return DatabaseError(error, m_engine == DatabaseEngine::SQLite, connectionBroken())
        .describe(m_location);
}
