#pragma once

#include "fleet/FleetManifest.h"
#include "fleet/SignedManifest.h"

#include <QByteArray>
#include <QString>

#include <functional>

class PackageDownloader;

// The stand's packages, in a folder of its own:
//   paquetes/vN/           a whole package, checked, with its manifest
//                          ("manifiesto.json") and signature ("manifiesto.firma")
//   preparando-vN/         a package being downloaded (files as ".parte"
//                          until their size and hash checked out)
//   actual, anterior       links to the package shown and the one before
// A package reaches paquetes/ by one rename once every file has checked
// out, and actual changes by one rename of a link: a cut, a kill or a full
// disk part-way leaves the package shown untouched and no partial one where
// the program reads. Throws CorvanaError.
class PackageStore final
{
public:
    PackageStore(QString root, QByteArray publicKey);

    // The manifest of the package shown, its signature checked again; 0
    // version when none.
    FleetManifest current() const;
    QString currentFolder() const; // empty when none
    // Whether version stands whole in paquetes/.
    bool holds(qint64 version) const;

    // Brings the package that signedManifest describes into paquetes/: its
    // files taken from a package held when their hash matches, the others
    // downloaded from origin (files named by their hash). Refuses another
    // key's manifest and a version lower than the one shown. Returns the
    // version.
    qint64 prepare(const SignedManifest& signedManifest, const QString& origin,
                   PackageDownloader& downloader);
    // Shows version from now on: actual points to it, anterior to the one
    // before. Throws when it is not held whole.
    void switchTo(qint64 version);
    // Shows no package (a recall): actual goes, anterior keeps what it showed.
    void withdraw();

private:
    QString packageFolder(qint64 version) const;
    FleetManifest readManifest(const QString& folder) const;
    void link(const QString& name, const QString& target) const;

    QString m_root;
    QByteArray m_publicKey;
};
