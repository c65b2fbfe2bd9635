#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The [SERVIDOR] section of CONF.INI: the shared PostgreSQL server a kiosk
// forwards its physicians and orders to, and how often it tries.
struct ServerSettings
{
    QString connectionString; // as a [CONEXION] string, for data/Database
    int intervalSeconds = 30; // Intervalo

    // nullopt when the file has no [SERVIDOR] section.
    static std::optional<ServerSettings> read(const QString& confIniPath);
    // What is wrong with the settings, in Spanish; empty when they are sound.
    QStringList problems() const;
};
