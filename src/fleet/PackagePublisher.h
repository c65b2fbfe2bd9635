#pragma once

#include "fleet/FleetManifest.h"

#include <QString>

// The server's side of publishing a presentation folder (the DAT folder,
// the one holding SETTINGS.XML): its files listed with their sizes and
// hashes, and stored in the destination folder that the HTTP server serves,
// each named by its SHA-256, so that a file already there is not copied
// again. CONF.INI stays out: it is each stand's own, and holds passwords.
class PackagePublisher final
{
public:
    explicit PackagePublisher(QString destination);

    // The folder's files (links refused), without version; throws CorvanaError.
    FleetManifest scan(const QString& folder) const;
    // Copies the manifest's files of folder that the destination lacks, each
    // through a temporary name and checked again before it takes its own.
    // Returns how many were copied. Throws CorvanaError.
    int store(const FleetManifest& manifest, const QString& folder) const;

private:
    QString m_destination;
};
