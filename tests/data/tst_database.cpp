/*
 * Checks the Database layer and its ConnectionString parser against a scratch database from
 * TestDatabase, which is either an SQLite file or a PostgreSQL server as TestDatabase::isPostgres
 * reports. Each test sets a connection string and calls open. It then runs plain queries on
 * handle, or transactional work through write, prepare and exec. Failures come out as
 * CorvanaError, whose Spanish message the tests match. The cases cover parsing and refused
 * providers, creating the schema, upgrading older tables with UUID identities, open failures,
 * rollback, lock waits, telling errors apart without logging addresses, and giving up on a silent
 * server behind TcpProxy. Setup done over raw connections from TestDatabase::direct is scoped so
 * that connection can be removed before Database opens.
 */
#include "core/CorvanaError.h"
#include "data/ConnectionString.h"
#include "data/Database.h"

#include "support/TcpProxy.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>
#include <QTest>

namespace {

// Every line logged while it lives.
class LogCapture final
{
public:
    // Clears lines left by any earlier capture, then installs store as the Qt message handler,
    // remembering the handler it replaced.
    LogCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(&LogCapture::store); }
    // Restores the handler that was active when this capture was built.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const QStringList& lines() const { return s_lines; }

private:
    // Static because qInstallMessageHandler takes a plain function pointer, which is also why the
    // lines live in a static list shared by every instance.
    static void store(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        s_lines.append(text);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

class TestDatabaseLayer final : public QObject
{
    Q_OBJECT

private slots:
    void connectionString_data();
    void connectionString();
    void refusedProviders_data();
    void refusedProviders();
    void createsSchema();
    void existingDatabaseUsedAsIs();
    void oldDatabaseGainsIdentities();
    void openFailures_data();
    void openFailures();
    void failedWriteRollsBack();
    void busyWriterWaitsThenFails();
    void errorsToldApart_data();
    void errorsToldApart();
    void silentServerGivesUpInTime();

private:
    static QStringList columns(const QSqlDatabase& db, const QString& table);
};

// Lower-cases the table name on PostgreSQL, which folds unquoted identifiers to lower case, and
// lower-cases every field name, so one expected list fits both backends; the record's column order
// is kept.
QStringList TestDatabaseLayer::columns(const QSqlDatabase& db, const QString& table)
{
    QStringList names;
    const QSqlRecord record = db.record(TestDatabase::isPostgres() ? table.toLower() : table);
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i).toLower());
    return names;
}

// Rows give a text, a key and the expected value. They show keys matched without case, blanks
// trimmed, the last part read without a trailing semicolon, the first of repeated keys winning, a
// quoted value keeping its semicolon but losing its quotes, parts without = skipped and a missing
// key giving an empty string. With no semicolon a value runs on, so "Provider=SQLiteData
// Source=x;" reads Provider as "SQLiteData Source=x".
void TestDatabaseLayer::connectionString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Provider=SQLite;Data Source=/a/b.db;"
                           << "data source"
                           << "/a/b.db";
    QTest::newRow("blanks") << " Provider = SQLite ; User ID= admin;"
                            << "User ID"
                            << "admin";
    QTest::newRow("no trailing ;") << "Provider=SQLite;Data Source=x"
                                   << "Data Source"
                                   << "x";
    QTest::newRow("runs into next") << "Provider=SQLiteData Source=x;"
                                    << "Provider"
                                    << "SQLiteData Source=x";
    QTest::newRow("first counts") << "Password=a;password=b;"
                                  << "PASSWORD"
                                  << "a";
    QTest::newRow("quoted ;") << "Data Source=\"/a;b/c.db\";Provider=SQLite;"
                              << "Data Source"
                              << "/a;b/c.db";
    QTest::newRow("part without =") << "junk;Provider=SQLite;"
                                    << "Provider"
                                    << "SQLite";
    QTest::newRow("missing") << "Provider=SQLite;"
                             << "Data Source"
                             << "";
}

void TestDatabaseLayer::connectionString()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(ConnectionString(text).value(name), expected);
}

// Jet and ACE providers are expected to be reported as Access, any other provider quoted back by
// name, and an absent or empty provider reported as not given.
void TestDatabaseLayer::refusedProviders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("jet") << "Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Data Source=x.mdb;"
                         << "Access";
    QTest::newRow("ace") << "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=x.accdb;"
                         << "Access";
    QTest::newRow("unknown") << "Provider=MSDASQL;Data Source=x;"
                             << "«MSDASQL» no es válido";
    QTest::newRow("none") << "Data Source=x.db;"
                          << "no indica el proveedor";
    QTest::newRow("empty") << ""
                           << "no indica el proveedor";
}

void TestDatabaseLayer::refusedProviders()
{
    QFETCH(QString, text);
    QFETCH(QString, mentions);
    Database db;
    db.setConnectionString(text);
    try {
        db.open();
        QFAIL("the provider was accepted");
    } catch (const CorvanaError& e) {
        QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
        // Every refusal is also expected to quote «Provider=SQLite;» in its message.
        QVERIFY2(e.message().contains(QStringLiteral("«Provider=SQLite;»")),
                 qPrintable(e.message()));
    }
    // A refused provider leaves the database closed.
    QVERIFY(!db.isOpen());
}

void TestDatabaseLayer::createsSchema()
{
    TestDatabase test;
    QVERIFY(test.isValid());
    {
        Database db;
        db.setConnectionString(test.connectionString());
        db.open();
        QVERIFY(db.isOpen());
        QCOMPARE(columns(db.handle(), QStringLiteral("Usuarios")),
                 QStringList({"idusuario", "nombre", "apellido1", "apellido2", "email",
                              "especialidad", "nespecialidad", "provincia", "nprovincia", "firma",
                              "idglobal", "fecharegistro"}));
        QCOMPARE(columns(db.handle(), QStringLiteral("Orders")),
                 QStringList({"idorder", "idusuario", "pedido", "enviado", "fecha", "idglobal"}));

        QSqlQuery index(db.handle());
        // Finds the index on Orders.idUsuario in each backend's own catalogue; on SQLite any index
        // on Orders is taken, and its SQL must name idUsuario.
        QVERIFY(index.exec(TestDatabase::isPostgres()
                               ? QStringLiteral("SELECT indexdef FROM pg_indexes WHERE "
                                                "tablename = 'orders' AND indexdef LIKE "
                                                "'%(idusuario)%'")
                               : QStringLiteral("SELECT sql FROM sqlite_master WHERE type = "
                                                "'index' AND tbl_name = 'Orders'")));
        QVERIFY(index.next());
        QVERIFY(
            index.value(0).toString().contains(QLatin1String("idUsuario"), Qt::CaseInsensitive));
        // Only SQLite has a journal mode; open is expected to have set it to WAL.
        if (!TestDatabase::isPostgres()) {
            QSqlQuery mode(db.handle());
            QVERIFY(mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next());
            QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
        }
    }
    // Opening again finds the tables and keeps them.
    Database again;
    again.setConnectionString(test.connectionString());
    again.open();
    QVERIFY(again.isOpen());
}

void TestDatabaseLayer::existingDatabaseUsedAsIs()
{
    TestDatabase test;
    QVERIFY(test.isValid());
    {
        // The raw connection and its query live in this block so they are destroyed before
        // removeDatabase below, which Qt warns about when a connection is still in use.
        QSqlDatabase direct = test.direct(QStringLiteral("setup"));
        QSqlQuery query(direct);
        QVERIFY(query.exec(QStringLiteral(
            "CREATE TABLE Usuarios (IdUsuario INTEGER PRIMARY KEY, Nombre TEXT, Extra TEXT)")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO Usuarios VALUES (7, 'Ana', 'x')")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));

    Database db;
    db.setConnectionString(test.connectionString());
    db.open();
    // open keeps the existing columns, Extra included, adds only idglobal and fecharegistro, and
    // adds none of the other columns a fresh Usuarios has.
    QCOMPARE(columns(db.handle(), QStringLiteral("Usuarios")),
             QStringList({"idusuario", "nombre", "extra", "idglobal", "fecharegistro"}));
    QCOMPARE(columns(db.handle(), QStringLiteral("Orders")).size(), 6);
    // The dispatchers' claims, which a database made before them gains.
    QCOMPARE(columns(db.handle(), QStringLiteral("EnviosEnCurso")),
             QStringList({"idusuario", "despachador", "hasta"}));
    QSqlQuery rows(db.handle());
    QVERIFY(rows.exec(QStringLiteral("SELECT Nombre FROM Usuarios WHERE IdUsuario = 7")));
    QVERIFY(rows.next());
    // The row written before open survives it.
    QCOMPARE(rows.value(0).toString(), QStringLiteral("Ana"));
}

void TestDatabaseLayer::oldDatabaseGainsIdentities()
{
    TestDatabase test;
    QVERIFY(test.isValid());
    const bool pg = TestDatabase::isPostgres();
    // An autoincrementing primary key in each backend's own syntax.
    const QString key = pg ? QStringLiteral("SERIAL PRIMARY KEY")
                           : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    // Length 17 is passed so the embedded zero byte and the byte after it stay in the array; the
    // blob is later read back and compared byte for byte.
    const QByteArray signature("\xff\xd8 a signature \x00\x01", 17);
    {
        QSqlDatabase direct = test.direct(QStringLiteral("setup"));
        QSqlQuery query(direct);
        // The tables as a kiosk made them before the identities.
        QVERIFY(query.exec(
            QStringLiteral("CREATE TABLE Usuarios (IdUsuario %1, Nombre TEXT, Apellido1 TEXT, "
                           "Apellido2 TEXT, Email TEXT, especialidad TEXT, nEspecialidad INTEGER, "
                           "Provincia TEXT, nProvincia INTEGER, Firma %2)")
                .arg(key, pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"))));
        QVERIFY(query.exec(
            QStringLiteral("CREATE TABLE Orders (IdOrder %1, idUsuario INTEGER, "
                           "Pedido TEXT, Enviado BOOLEAN, Fecha %2)")
                .arg(key, pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME"))));
        QVERIFY(query.prepare(
            QStringLiteral("INSERT INTO Usuarios (Nombre, Email, Firma) VALUES (?, ?, ?)")));
        // Three users, ids 1 to 3, with neither FechaRegistro nor IdGlobal set.
        for (int i = 1; i <= 3; ++i) {
            query.addBindValue(QStringLiteral("Médico %1").arg(i));
            query.addBindValue(QStringLiteral("m%1@hospital.example").arg(i));
            query.addBindValue(signature);
            QVERIFY(query.exec());
        }
        QVERIFY(query.prepare(
            QStringLiteral("INSERT INTO Orders (idUsuario, Pedido, Enviado) VALUES (?, ?, ?)")));
        // Four orders: 1 + i % 3 gives users 2, 3, 1, 2 and only the fourth is marked sent, so
        // orders[3] later reads "2ref 4".
        for (int i = 1; i <= 4; ++i) {
            query.addBindValue(1 + i % 3);
            query.addBindValue(QStringLiteral("ref %1").arg(i));
            query.addBindValue(i == 4);
            QVERIFY(query.exec());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));

    // A lowercase version-4 UUID whose variant digit is 8, 9, a or b.
    const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    // Returns each row as "IdGlobal|rest"; a failed query yields an empty list, which the size
    // checks then catch.
    const auto identities = [](const Database& db, const QString& sql) {
        QStringList found;
        QSqlQuery query(db.handle());
        if (query.exec(sql)) {
            while (query.next())
                found.append(query.value(0).toString() + QLatin1Char('|') +
                             query.value(1).toString());
        }
        return found;
    };
    QStringList users;
    QStringList orders;
    {
        Database db;
        db.setConnectionString(test.connectionString());
        db.open();
        users = identities(
            db, QStringLiteral("SELECT IdGlobal, Nombre || Email || "
                               "CASE WHEN FechaRegistro IS NULL THEN 'none' ELSE 'set' END FROM "
                               "Usuarios ORDER BY IdUsuario"));
        orders = identities(db, QStringLiteral("SELECT IdGlobal, idUsuario || Pedido FROM "
                                               "Orders ORDER BY IdOrder"));
        QCOMPARE(users.size(), 3);
        QCOMPARE(orders.size(), 4);
        QSet<QString> seen;
        for (const QString& row : users + orders) {
            const QString id = row.section(QLatin1Char('|'), 0, 0);
            QVERIFY2(uuid.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // Seven distinct ids for seven rows, so no identity repeats within or across the two
        // tables.
        QCOMPARE(seen.size(), 7);
        // FechaRegistro stays NULL for users that existed before the upgrade, hence "none".
        QCOMPARE(users[1].section(QLatin1Char('|'), 1), "Médico 2m2@hospital.examplenone");
        QCOMPARE(orders[3].section(QLatin1Char('|'), 1), "2ref 4");
        QSqlQuery kept(db.handle());
        QVERIFY(kept.exec(QStringLiteral("SELECT Firma FROM Usuarios WHERE IdUsuario = 3")) &&
                kept.next());
        // The signature blob comes through the upgrade unchanged.
        QCOMPARE(kept.value(0).toByteArray(), signature);
        QVERIFY(db.hasIndex(QStringLiteral("UX_Usuarios_IdGlobal")));
        QVERIFY(db.hasIndex(QStringLiteral("UX_Orders_IdGlobal")));
        // A row stored by an older program meanwhile gets one at the next open.
        QVERIFY(
            kept.exec(QStringLiteral("INSERT INTO Orders (idUsuario, Pedido) VALUES (3, 'x')")));
    }
    Database again;
    again.setConnectionString(test.connectionString());
    again.open();
    const QStringList ordersAgain = identities(
        again, QStringLiteral("SELECT IdGlobal, idUsuario || Pedido FROM Orders ORDER BY IdOrder"));
    // Reopening keeps the four identities already given and assigns a new one only to the row
    // inserted without it.
    QCOMPARE(ordersAgain.mid(0, 4), orders);
    QCOMPARE(ordersAgain.size(), 5);
    QVERIFY(uuid.match(ordersAgain[4].section(QLatin1Char('|'), 0, 0)).hasMatch());
    QCOMPARE(
        identities(again,
                   QStringLiteral("SELECT IdGlobal, Nombre || Email || "
                                  "CASE WHEN FechaRegistro IS NULL THEN 'none' ELSE 'set' END FROM "
                                  "Usuarios ORDER BY IdUsuario")),
        users);
}

// A %1 in the connection text is replaced with a temporary folder, and a non-empty fileContent is
// written there as ORDERS.DB before opening. Port 1 on the local host is expected to refuse the
// connection, and a port that is not a number to be reported as invalid.
void TestDatabaseLayer::openFailures_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QByteArray>("fileContent");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("not a database") << "Provider=SQLite;Data Source=%1/ORDERS.DB;"
                                    << QByteArray("esto no es una base de datos, sino un texto "
                                                  "bastante largo para ocupar una página entera "
                                                  "y algo más de lo que cabe en la cabecera.")
                                           .repeated(20)
                                    << "no es una base de datos";
    QTest::newRow("folder missing") << "Provider=SQLite;Data Source=%1/no/ORDERS.DB;"
                                    << QByteArray() << "No se encuentra la base de datos";
    QTest::newRow("no data source")
        << "Provider=SQLite;" << QByteArray() << "No se encuentra la base de datos";
    QTest::newRow("server refused") << "Provider=PostgreSQL;Data Source=127.0.0.1:1;"
                                       "Initial Catalog=x;User ID=x;"
                                    << QByteArray() << "No se ha podido conectar";
    QTest::newRow("bad port") << "Provider=PostgreSQL;Data Source=127.0.0.1:x;" << QByteArray()
                              << "no es válido";
}

void TestDatabaseLayer::openFailures()
{
    QFETCH(QString, connection);
    QFETCH(QByteArray, fileContent);
    QFETCH(QString, mentions);
    QTemporaryDir dir;
    if (!fileContent.isEmpty()) {
        QFile file(dir.filePath(QStringLiteral("ORDERS.DB")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileContent);
    }
    Database db;
    db.setConnectionString(connection.contains(QLatin1String("%1")) ? connection.arg(dir.path())
                                                                    : connection);
    try {
        db.open();
        QFAIL("opened");
    } catch (const CorvanaError& e) {
        QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
    }
    QVERIFY(!db.isOpen());
}

void TestDatabaseLayer::failedWriteRollsBack()
{
    TestDatabase test;
    QVERIFY(test.isValid());
    Database db;
    db.setConnectionString(test.connectionString());
    db.open();
    // write runs the lambda inside a transaction; when the lambda throws after two inserts went
    // through, the exception comes out of write and neither row remains.
    QVERIFY_THROWS_EXCEPTION(CorvanaError, db.write([&] {
        QSqlQuery insert = db.prepare(QStringLiteral("INSERT INTO Orders (Pedido) VALUES (?)"));
        insert.addBindValue(QStringLiteral("uno"));
        db.exec(insert);
        QSqlQuery bad = db.prepare(QStringLiteral("INSERT INTO Orders (Pedido) VALUES (?)"));
        bad.addBindValue(QStringLiteral("dos"));
        db.exec(bad);
        throw CorvanaError(QStringLiteral("fallo a mitad"));
    }));
    QSqlQuery count(db.handle());
    QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM Orders")) && count.next());
    QCOMPARE(count.value(0).toInt(), 0);
    // The connection is usable afterwards.
    db.write([&] {
        QSqlQuery insert = db.prepare(QStringLiteral("INSERT INTO Orders (Pedido) VALUES (?)"));
        insert.addBindValue(QStringLiteral("tres"));
        db.exec(insert);
    });
    QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM Orders")) && count.next());
    QCOMPARE(count.value(0).toInt(), 1);
}

void TestDatabaseLayer::busyWriterWaitsThenFails()
{
    if (TestDatabase::isPostgres())
        QSKIP("file locking is SQLite's");
    TestDatabase test;
    QVERIFY(test.isValid());
    Database db;
    // Time in milliseconds the write below waits for another process's lock before failing.
    db.setBusyTimeout(300);
    db.setConnectionString(test.connectionString());
    db.open();

    // Another process takes the write lock and keeps it until its input ends.
    QProcess other;
    // The child opens the same database file, takes the write lock with BEGIN IMMEDIATE, inserts a
    // row, prints ready and blocks reading stdin, committing only once stdin closes. It needs
    // python3 at /usr/bin.
    other.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sqlite3, sys\n"
                                "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                "c.execute('BEGIN IMMEDIATE')\n"
                                "c.execute(\"INSERT INTO Orders (Pedido) VALUES ('otro')\")\n"
                                "print('ready', flush=True)\n"
                                "sys.stdin.read()\n"
                                "c.execute('COMMIT')\n"),
                 test.file()});
    QVERIFY(other.waitForStarted());
    // Waiting for "ready" makes sure the lock is held before our write tries.
    QVERIFY(other.waitForReadyRead(10000));
    QCOMPARE(other.readAll().trimmed(), QByteArray("ready"));

    const auto insert = [&](const QString& text) {
        db.write([&] {
            QSqlQuery query = db.prepare(QStringLiteral("INSERT INTO Orders (Pedido) VALUES (?)"));
            query.addBindValue(text);
            db.exec(query);
        });
    };
    try {
        insert(QStringLiteral("nuestro"));
        QFAIL("wrote while another process held the lock");
    } catch (const CorvanaError& e) {
        QVERIFY2(e.message().contains(QLatin1String("ocupada por otro programa")),
                 qPrintable(e.message()));
    }

    // Closing stdin ends the child's read, so it commits and releases the lock.
    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(10000));
    QCOMPARE(other.exitCode(), 0);
    insert(QStringLiteral("nuestro"));

    QSqlQuery rows(db.handle());
    QVERIFY(rows.exec(QStringLiteral("SELECT Pedido FROM Orders ORDER BY IdOrder")));
    QStringList texts;
    while (rows.next())
        texts.append(rows.value(0).toString());
    // The child's row comes first and only one "nuestro" exists, so the refused attempt left
    // nothing behind.
    QCOMPARE(texts, QStringList({"otro", "nuestro"}));
}

// Each row gives a failing statement, whether another connection holds Orders locked, and an
// anchored pattern the CorvanaError message must match. Syntax and column errors carry the
// database name inside «» followed by the driver's text. The lock row is added only on PostgreSQL
// and expects the timeout message.
void TestDatabaseLayer::errorsToldApart_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("ordersLockedElsewhere");
    QTest::addColumn<QString>("expected");
    // The second physician's address differs from the first in its letters'
    // case only: the unique index refuses it, and the server's DETAIL names it.
    QTest::newRow("duplicate e-mail")
        << "INSERT INTO Usuarios (Nombre, Email) VALUES ('B', 'Ana.Gil@hospital.example')" << false
        << "^Ya hay otro médico registrado con esa dirección de correo electrónico\\.$";
    QTest::newRow("syntax error") << "INSERT INTO Usuarios Nombre VALUES ('B')" << false
                                  << "^Error en la base de datos «[^»]+»: .*syntax error";
    QTest::newRow("no such column")
        << "UPDATE Usuarios SET Apodo = 'x'" << false
        << "^Error en la base de datos «[^»]+»: .*(no such column|does not exist)";
    if (TestDatabase::isPostgres())
        QTest::newRow("lock held elsewhere")
            << "INSERT INTO Orders (Pedido) VALUES ('x')" << true
            << "^El servidor de base de datos «[^»]+» no respondió a tiempo\\.";
}

void TestDatabaseLayer::errorsToldApart()
{
    QFETCH(QString, sql);
    QFETCH(bool, ordersLockedElsewhere);
    QFETCH(QString, expected);
    TestDatabase test;
    QVERIFY(test.isValid());
    Database db;
    // Statements give up after 1500 ms, which the locked-Orders row depends on to end.
    db.setOperationTimeout(1500);
    db.setConnectionString(test.connectionString());
    db.open();
    QSqlQuery pid(db.handle());
    // The backend process id identifies the session on PostgreSQL; on SQLite the constant 1 makes
    // the later session check hold trivially.
    const QString backend = TestDatabase::isPostgres() ? QStringLiteral("SELECT pg_backend_pid()")
                                                       : QStringLiteral("SELECT 1");
    QVERIFY(pid.exec(backend) && pid.next());
    const QVariant session = pid.value(0);

    QSqlDatabase other = test.direct(QStringLiteral("other"));
    QSqlQuery lock(other);
    // The open transaction on the other connection keeps an exclusive lock on Orders until the
    // rollback below.
    if (ordersLockedElsewhere) {
        QVERIFY(other.transaction());
        QVERIFY(lock.exec(QStringLiteral("LOCK TABLE Orders IN ACCESS EXCLUSIVE MODE")));
    }
    QString message;
    {
        // Captures every log line during the write so the loop below can check that none contains
        // '@', that is, no e-mail address was logged.
        const LogCapture log;
        try {
            // Inside a transaction, after a statement that went through.
            db.write([&] {
                QSqlQuery first =
                    db.prepare(QStringLiteral("INSERT INTO Usuarios (Nombre, Email) VALUES ('A', "
                                              "'ana.gil@hospital.example')"));
                db.exec(first);
                QSqlQuery failing = db.prepare(sql);
                db.exec(failing);
            });
            QFAIL("the statement went through");
        } catch (const CorvanaError& error) {
            message = error.message();
        }
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains(u'@'), qPrintable(line));
    }
    // The lock is released and the handle dropped before removeDatabase, which would otherwise
    // find the connection still in use.
    if (ordersLockedElsewhere)
        other.rollback();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    QVERIFY2(message.contains(QRegularExpression(expected)), qPrintable(message));
    QVERIFY2(!message.contains(u'@'), qPrintable(message));
    // The failure must not count as a lost session: the count shows the first insert was rolled
    // back, and the backend id shows the same connection is still in use.
    QVERIFY(!db.lostSession());
    // Nothing of the transaction stayed, and the same session goes on.
    QSqlQuery count = db.prepare(QStringLiteral("SELECT COUNT(*) FROM Usuarios"));
    db.exec(count);
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 0);
    QVERIFY(pid.exec(backend) && pid.next());
    QCOMPARE(pid.value(0), session);
}

void TestDatabaseLayer::silentServerGivesUpInTime()
{
    if (!TestDatabase::isPostgres())
        QSKIP("a server to wait for");
    TestDatabase test;
    QVERIFY(test.isValid());
    const QString address = TestDatabase::postgresAddress();
    // The proxy forwards to the server's port, taken from the text after the last colon of its
    // address; the connection string is then pointed at the proxy instead.
    TcpProxy proxy(address.mid(address.lastIndexOf(u':') + 1).toInt());
    QVERIFY(proxy.port() > 0);
    Database db;
    db.setOperationTimeout(1500);
    db.setConnectionString(QString(test.connectionString())
                               .replace(address, QStringLiteral("127.0.0.1:%1").arg(proxy.port())));
    db.open();

    // Gives -1 when the query yields no row, which fails the comparison.
    const auto countUsers = [&] {
        QSqlQuery count = db.prepare(QStringLiteral("SELECT COUNT(*) FROM Usuarios"));
        db.exec(count);
        return count.next() ? count.value(0).toInt() : -1;
    };
    QCOMPARE(countUsers(), 0);
    // The server takes the query and never answers: the wait ends with the
    // lost connection's text, and nothing half-done.
    QVERIFY(proxy.stall());
    // Both attempts must fail with the lost-connection text; the second starts only after the
    // first has already given up.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            db.write([&] {
                QSqlQuery insert =
                    db.prepare(QStringLiteral("INSERT INTO Usuarios (Nombre) VALUES ('A')"));
                db.exec(insert);
            });
            QFAIL("a silent server answered");
        } catch (const CorvanaError& error) {
            QVERIFY2(error.message().startsWith(QStringLiteral(
                         "Se ha perdido la conexión con el servidor de base de datos")),
                     qPrintable(error.message()));
        }
    }
    // Once it answers again, the next operation goes on a new connection.
    QVERIFY(proxy.cut());
    // After cut drops the stalled connection, resume forwards again; a count of 0 shows the
    // stalled insert never committed.
    QVERIFY(proxy.resume());
    QCOMPARE(countUsers(), 0);
}

QTEST_GUILESS_MAIN(TestDatabaseLayer)
#include "tst_database.moc"
