/*
 * Prepares a scratch program folder for the tour. CopyPresentation first checks that the laid-out
 * folder holds DAT/SETTINGS.XML. It then copies that folder's whole DAT tree with copyTree and
 * creates an empty KMX/ORDERS.DB. Any failure throws TourFailure.
 */
#include "PresentationCopy.h"

#include "TourFailure.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

void copyTree(const QDir& from, const QDir& to)
{
    QDirIterator files(from.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        // Each file keeps its path relative to the source root, so DAT/a/b.png lands at
        // DAT/a/b.png under the target; mkpath creates the missing subfolders first.
        const QString target = to.filePath(from.relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy does not overwrite, so a target file that already exists makes the copy fail
        // and stops the tour.
        if (!QFile::copy(source, target))
            throw TourFailure(QStringLiteral("could not copy %1 to %2").arg(source, target));
    }
}

} // namespace

void CopyPresentation(const QString& distFolder, const QString& programFolder)
{
    const QDir dist(QFileInfo(distFolder).absoluteFilePath());
    if (!QFileInfo::exists(dist.filePath(QStringLiteral("DAT/SETTINGS.XML"))))
        throw TourFailure(
            QStringLiteral("no presentation is laid out in %1: build the program first")
                .arg(distFolder));
    const QDir program(programFolder);
    copyTree(QDir(dist.filePath(QStringLiteral("DAT"))),
             QDir(program.filePath(QStringLiteral("DAT"))));

    program.mkpath(QStringLiteral("KMX"));
    QFile database(program.filePath(QStringLiteral("KMX/ORDERS.DB")));
    // Truncate empties the file even when one already exists there.
    if (!database.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TourFailure(QStringLiteral("could not create %1").arg(database.fileName()));
}
