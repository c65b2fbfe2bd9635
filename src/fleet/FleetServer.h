#pragma once

#include "fleet/SignedManifest.h"
#include "fleet/StandReport.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Database;

// The version a stand is to show, as the server answers it.
struct FleetAssignment
{
    qint64 version = 0;
    SignedManifest manifest;
    bool recalled = false;
};

// The fleet's tables on the server's PostgreSQL: the signed manifests
// (FlotaManifiestos), which version each stand shows (FlotaAsignaciones;
// the stand "*" stands for every stand without one of its own) and each
// stand's latest heartbeat (FlotaLatidos). Throws CorvanaError.
class FleetServer final
{
public:
    static const QString kEveryStand; // "*"

    explicit FleetServer(Database& database);

    // Makes the tables that are missing.
    void prepare();

    // Publishes the manifest that make builds for the next version, inside
    // one transaction that holds the numbering; returns the version.
    qint64 publish(const std::function<SignedManifest(qint64 version)>& make);
    // The newest version published; 0 when none.
    qint64 latestVersion();
    // Throws when no such version exists, or when it was recalled.
    void assign(qint64 version, const QStringList& stands);
    // Throws when no such version exists.
    void recall(qint64 version);
    std::optional<FleetAssignment> assignmentFor(const QString& stand);

    // Stores a stand's heartbeat, stamped with the server's time.
    void writeHeartbeat(const Heartbeat& heartbeat);
    // Every stand seen or given a version of its own, by name.
    QList<StandReport> stands();
    QDateTime serverTime();

private:
    Database& m_db;
};
