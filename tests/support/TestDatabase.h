/*
 * Gives each test an empty database of its own, reached by connectionString() for the layer under
 * test and by direct() for checking its work through Qt's SQL drivers. The constructor makes a
 * temporary folder for SQLite, or creates a uniquely named database through admin() for
 * PostgreSQL; isValid() tells whether that worked. On PostgreSQL the destructor drops the database
 * through admin() again, and only when it was created.
 */
#pragma once

// A fresh, empty database for one test, on the engine named by the
// environment variable CORVANA_TEST_ENGINE ("SQLite", the default, or
// "PostgreSQL"). SQLite databases are files in a temporary folder; PostgreSQL
// databases are created on the test server whose state folder is named by
// CORVANA_PG_STATE (see tests/support/postgres-start.sh) and dropped after.

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestDatabase final
{
public:
    static QString engine()
    {
        const QString name = qEnvironmentVariable("CORVANA_TEST_ENGINE");
        return name.isEmpty() ? QStringLiteral("SQLite") : name;
    }
    // Only the exact text "PostgreSQL" selects the server; any other value, misspellings included,
    // takes the SQLite branches everywhere.
    static bool isPostgres() { return engine() == QLatin1String("PostgreSQL"); }

    static QString postgresAddress()
    {
        QFile file(qEnvironmentVariable("CORVANA_PG_STATE") + QStringLiteral("/port"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QStringLiteral("127.0.0.1:") + QString::fromLatin1(file.readAll().trimmed());
    }

    TestDatabase()
    {
        // Shared by every instance in the process. With the process id it keeps names apart within
        // one run and across test processes running at once, e.g. t_4211_1 then t_4211_2.
        static int counter = 0;
        if (isPostgres()) {
            m_address = postgresAddress();
            m_name =
                QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
            m_ok = !m_address.isEmpty() && admin(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        } else {
            m_dir = std::make_unique<QTemporaryDir>();
            m_ok = m_dir->isValid();
        }
    }

    ~TestDatabase()
    {
        // Skipped when creation failed. FORCE ends sessions still attached to the database, such
        // as a direct() connection left open.
        if (isPostgres() && m_ok)
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    }

    bool isValid() const { return m_ok; }
    QString folder() const { return m_dir ? m_dir->path() : QString(); }
    QString file() const { return folder() + QStringLiteral("/ORDERS.DB"); }

    QString connectionString() const
    {
        if (isPostgres())
            return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;"
                                  "User ID=corvana;")
                .arg(m_address, m_name);
        return QStringLiteral("Provider=SQLite;Data Source=%1;").arg(file());
    }

    // A direct connection, bypassing the layer under test, to check its work.
    QSqlDatabase direct(const QString& connectionName) const
    {
        QSqlDatabase db;
        if (isPostgres()) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
            setServer(db);
            db.setDatabaseName(m_name);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
            db.setDatabaseName(file());
        }
        db.open();
        return db;
    }

private:
    void setServer(QSqlDatabase& db) const
    {
        const qsizetype colon = m_address.lastIndexOf(QLatin1Char(':'));
        db.setHostName(m_address.left(colon));
        db.setPort(m_address.mid(colon + 1).toInt());
        db.setUserName(QStringLiteral("corvana"));
    }

    bool admin(const QString& sql) const
    {
        const QString connection = QStringLiteral("admin-") + m_name;
        bool ok = false;
        {
            // The statements run from the "postgres" database because the test database does not
            // exist yet when it is created and cannot be dropped by a session attached to it. The
            // inner scope destroys handle and query before removeDatabase, which Qt would
            // otherwise report as a connection still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            setServer(db);
            db.setDatabaseName(QStringLiteral("postgres"));
            if (db.open()) {
                QSqlQuery query(db);
                ok = query.exec(sql);
                if (!ok)
                    qWarning() << sql << query.lastError().text();
            } else {
                qWarning() << "test server not reachable:" << db.lastError().text();
            }
        }
        QSqlDatabase::removeDatabase(connection);
        return ok;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_address;
    QString m_name;
    bool m_ok = false;
};
