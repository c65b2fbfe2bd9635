#pragma once

// The shared server of a forwarding kiosk, for the whole-visit test: a
// database on the PostgreSQL test server that the kiosk reaches through a
// proxy the test puts down and up, and corvana-dispatch run on it the way
// the server runs it.

#include "core/IniFile.h"
#include "data/ConnectionString.h"

#include "support/TcpProxy.h"
#include "support/TestDatabase.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

class ForwardingServer final
{
public:
    // The server down: the kiosk's connections are refused.
    bool start()
    {
        m_database = std::make_unique<TestDatabase>();
        const QString address = TestDatabase::postgresAddress();
        if (!m_database->isValid() || address.isEmpty())
            return false;
        m_proxy = std::make_unique<TcpProxy>(
            address.mid(address.lastIndexOf(QLatin1Char(':')) + 1).toInt());
        return m_proxy->port() > 0 && m_proxy->down();
    }

    bool up() { return m_proxy->up(); }

    // The kiosk's [SERVIDOR]: the server through the proxy, tried every second.
    void configureKiosk(const QString& confIni) const
    {
        IniFile conf(confIni);
        const ConnectionString direct(m_database->connectionString());
        const QString section = QStringLiteral("SERVIDOR");
        conf.writeString(section, QStringLiteral("Provider"), QStringLiteral("PostgreSQL;"));
        conf.writeString(section, QStringLiteral("Data Source"),
                         QStringLiteral("127.0.0.1:%1;").arg(m_proxy->port()));
        conf.writeString(section, QStringLiteral("Initial Catalog"),
                         direct.value(QStringLiteral("Initial Catalog")) + QLatin1Char(';'));
        conf.writeString(section, QStringLiteral("User ID"), QStringLiteral("corvana;"));
        conf.writeString(section, QStringLiteral("Intervalo"), QStringLiteral("1"));
    }

    // corvana-dispatch on the server's own folder: its CONF.INI names the
    // database directly and the kiosk's [MAIL] and [GENERAL]; the documents
    // are the kiosk's. Returns the exit status, -1 when it did not finish.
    int dispatch(const QString& kioskFolder, QString* output = nullptr)
    {
        const QString dat = m_folder.path() + QStringLiteral("/DAT/");
        QDir().mkpath(dat);
        for (const QString& name : {QStringLiteral("CONF.INI"), QStringLiteral("monoVerolax.pdf"),
                                    QStringLiteral("fichaVerolax.PDF")}) {
            QFile::remove(dat + name);
            QFile::copy(kioskFolder + QStringLiteral("/DAT/") + name, dat + name);
        }
        IniFile conf(dat + QStringLiteral("CONF.INI"));
        const ConnectionString direct(m_database->connectionString());
        for (const auto& [key, value] : direct.parts())
            conf.writeString(QStringLiteral("CONEXION"), key, value + QLatin1Char(';'));
        QProcess process;
        process.setProgram((testpaths::distDir() + QStringLiteral("/corvana-dispatch")));
        process.setArguments({QStringLiteral("--conf"), dat + QStringLiteral("CONF.INI")});
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
        const bool finished = process.waitForFinished(120000);
        if (output)
            *output = QString::fromUtf8(process.readAll());
        return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // What the server holds: one line per order, "e-mail|order|sent", in
    // e-mail and key order, and the number of physicians.
    QStringList orders(int* physicians) const
    {
        QStringList lines;
        {
            QSqlDatabase db = m_database->direct(QStringLiteral("visita-servidor"));
            QSqlQuery users(db);
            users.exec(QStringLiteral("SELECT count(*) FROM Usuarios"));
            *physicians = users.next() ? users.value(0).toInt() : -1;
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT u.Email, o.Pedido, o.Enviado FROM Orders o JOIN "
                                      "Usuarios u ON u.IdUsuario = o.idUsuario "
                                      "ORDER BY u.Email, o.IdOrder"));
            while (query.next())
                lines << QStringLiteral("%1|%2|%3")
                             .arg(query.value(0).toString(), query.value(1).toString(),
                                  query.value(2).toBool() ? QStringLiteral("enviado")
                                                          : QStringLiteral("pendiente"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("visita-servidor"));
        return lines;
    }

private:
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<TcpProxy> m_proxy;
    QTemporaryDir m_folder;
};
