#include "core/CorvanaError.h"
#include "data/ConnectionString.h"
#include "data/Database.h"

#include "support/TestDatabase.h"

#include <QProcess>
#include <QSqlRecord>
#include <QTest>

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
    void openFailures_data();
    void openFailures();
    void failedWriteRollsBack();
    void busyWriterWaitsThenFails();

private:
    static QStringList columns(const QSqlDatabase& db, const QString& table);
};

QStringList TestDatabaseLayer::columns(const QSqlDatabase& db, const QString& table)
{
    QStringList names;
    const QSqlRecord record = db.record(TestDatabase::isPostgres() ? table.toLower() : table);
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i).toLower());
    return names;
}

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
        QVERIFY2(e.message().contains(QStringLiteral("«Provider=SQLite;»")),
                 qPrintable(e.message()));
    }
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
        QCOMPARE(
            columns(db.handle(), QStringLiteral("Usuarios")),
            QStringList({"idusuario", "nombre", "apellido1", "apellido2", "email", "especialidad",
                         "nespecialidad", "provincia", "nprovincia", "firma"}));
        QCOMPARE(columns(db.handle(), QStringLiteral("Orders")),
                 QStringList({"idorder", "idusuario", "pedido", "enviado", "fecha"}));

        QSqlQuery index(db.handle());
        QVERIFY(index.exec(TestDatabase::isPostgres()
                               ? QStringLiteral("SELECT indexdef FROM pg_indexes WHERE "
                                                "tablename = 'orders' AND indexdef LIKE "
                                                "'%(idusuario)%'")
                               : QStringLiteral("SELECT sql FROM sqlite_master WHERE type = "
                                                "'index' AND tbl_name = 'Orders'")));
        QVERIFY(index.next());
        QVERIFY(
            index.value(0).toString().contains(QLatin1String("idUsuario"), Qt::CaseInsensitive));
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
    QCOMPARE(columns(db.handle(), QStringLiteral("Usuarios")),
             QStringList({"idusuario", "nombre", "extra"}));
    QCOMPARE(columns(db.handle(), QStringLiteral("Orders")).size(), 5);
    QSqlQuery rows(db.handle());
    QVERIFY(rows.exec(QStringLiteral("SELECT Nombre FROM Usuarios WHERE IdUsuario = 7")));
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toString(), QStringLiteral("Ana"));
}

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
    db.setBusyTimeout(300);
    db.setConnectionString(test.connectionString());
    db.open();

    // Another process takes the write lock and keeps it until its input ends.
    QProcess other;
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

    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(10000));
    QCOMPARE(other.exitCode(), 0);
    insert(QStringLiteral("nuestro"));

    QSqlQuery rows(db.handle());
    QVERIFY(rows.exec(QStringLiteral("SELECT Pedido FROM Orders ORDER BY IdOrder")));
    QStringList texts;
    while (rows.next())
        texts.append(rows.value(0).toString());
    QCOMPARE(texts, QStringList({"otro", "nuestro"}));
}

QTEST_GUILESS_MAIN(TestDatabaseLayer)
#include "tst_database.moc"
