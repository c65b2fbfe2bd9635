#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

// What a stand tells the server at every heartbeat. No personal data.
struct Heartbeat
{
    QString stand; // [GENERAL] Puesto
    QString programVersion;
    QString package; // the package showing, empty when none
    qint64 packageVersion = 0;
    qint64 freeDiskBytes = -1;
    qint64 memoryBytes = -1;
    qint64 uptimeSeconds = -1;
    qint64 clockOffsetMs = 0; // the stand's clock minus the server's
    int intervalSeconds = 60; // [FLOTA] Latido
    QString lastError;
};

// One stand as the server sees it: its latest heartbeat and what the
// server knows of the package it shows.
struct StandReport
{
    Heartbeat heartbeat;
    QDateTime lastSeen; // invalid when never seen
    QDateTime serverNow;
    bool packageRecalled = false;
    QDate packageLastDay; // invalid when unknown

    static constexpr int kSilentIntervals = 3;
    static constexpr int kExpiryWarningDays = 7;

    // Unseen for 3 of its intervals, or never.
    bool silent() const;
    // The package's last day is within 7 days of the server's day.
    bool expiresSoon() const;
    // "en línea", "sin conexión", then ", paquete retirado", ", caduca el ..."
    QString stateText() const;
    QJsonObject toJson() const;
};
