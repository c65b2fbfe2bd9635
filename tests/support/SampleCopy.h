#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Copies the sample presentation laid out by the build (DAT, KMX) into the
// folder, without the program itself. False when a file could not be copied.
inline bool copySample(const QString& target)
{
    const QDir source(QStringLiteral(CORVANA_DIST_DIR));
    for (const char* top : {"DAT", "KMX"}) {
        QDirIterator it(source.filePath(QLatin1String(top)), QDir::Files | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = target + QLatin1Char('/') + source.relativeFilePath(from);
            if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !QFile::copy(from, to))
                return false;
        }
    }
    return true;
}
