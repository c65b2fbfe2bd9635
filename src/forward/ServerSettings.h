#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class IniFile;

// The [SERVIDOR] section of CONF.INI: the shared PostgreSQL server a kiosk
// forwards its physicians and orders to, and how often it tries.
struct ServerSettings
{
    QString connectionString; // as a [CONEXION] string, for data/Database
    int intervalSeconds = 30; // Intervalo

    // nullopt when the file has no [SERVIDOR] section.
    static std::optional<ServerSettings> read(const QString& confIniPath);
    static std::optional<ServerSettings> read(const IniFile& conf);
    // What is wrong with the settings, in Spanish; empty when they are sound.
    QStringList problems() const;
    // What keeps them from serving a kiosk whose own database is
    // localConnectionString, in Spanish: the connection's problems (a wrong
    // interval is not one: the default serves), a Data Source that names no
    // server, TLS settings that would reach it unverified (data/ServerTls),
    // the kiosk's own database, a missing driver. Empty when the
    // kiosk can forward.
    QStringList refusals(const QString& localConnectionString) const;
    // read(), and nullopt too when refusals() is not empty; what refused it
    // goes to refused.
    static std::optional<ServerSettings> readUsable(const QString& confIniPath,
                                                    const QString& localConnectionString,
                                                    QStringList* refused = nullptr);
    static std::optional<ServerSettings> readUsable(const IniFile& conf,
                                                    const QString& localConnectionString,
                                                    QStringList* refused = nullptr);

    static const QString kInvalidSource;
    static const QString kSameDatabase;
    static const QString kNoDriver;

private:
    // problems() but the interval's.
    QStringList connectionProblems() const;
};
