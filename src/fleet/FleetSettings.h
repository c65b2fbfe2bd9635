#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A stand's [FLOTA] section of CONF.INI, with [GENERAL] Puesto: where the
// package files are served (Origen), the company's public key
// (ClavePublica, as "corvana-flota claves" printed it), the seconds between
// two checks (Intervalo, 300) and between two heartbeats (Latido, 60).
struct FleetSettings
{
    QString stand; // [GENERAL] Puesto, the host name when not given
    QString origin;
    QString publicKeyText;
    int intervalSeconds = 300;
    int heartbeatSeconds = 60;

    // nullopt when the file has no [FLOTA] section: the fleet is optional.
    static std::optional<FleetSettings> read(const QString& confIniPath);
    // What is wrong with them, in Spanish; empty when they are sound.
    QStringList problems() const;
};
