#pragma once

#include "support/TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <functional>

// Copies the sample presentation laid out by the build (DAT, KMX) into the
// folder, without the program itself. False when a file could not be copied.
inline bool copySample(const QString& target)
{
    const QDir source(testpaths::distDir());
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

// The copy with its settings document passed through edit. False when a file
// could not be copied or written, or edit did not find what it changes.
inline bool copySample(const QString& target, const std::function<bool(QString&)>& edit)
{
    if (!copySample(target))
        return false;
    QFile settings(target + QStringLiteral("/DAT/SETTINGS.XML"));
    if (!settings.open(QIODevice::ReadWrite))
        return false;
    QString xml = QString::fromUtf8(settings.readAll());
    if (!edit(xml))
        return false;
    settings.resize(0);
    return settings.write(xml.toUtf8()) >= 0;
}
