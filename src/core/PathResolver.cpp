/*
 * Resolves names written on Windows one component at a time. A name that exists once backslashes
 * become '/' is returned at once. Otherwise each missing component is replaced by the first entry
 * of its folder that matches it without regard to case. exists and fileExists pass the name
 * through resolve before asking QFileInfo.
 */
#include "core/PathResolver.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString PathResolver::resolve(const QString& name)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;

    const bool absolute = path.startsWith(QLatin1Char('/'));
    const bool trailing = path.endsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);

    // A relative path builds up from an empty string, and its first folder is listed as ".".
    QString current = absolute ? QStringLiteral("/") : QString();
    bool matching = true;
    for (const QString& part : parts) {
        QString next = part;
        const QString folder = current.isEmpty() ? QStringLiteral(".") : current;
        // Once a component finds no match, matching stays false and the remaining components are
        // appended as written, with no further listing. "." and ".." are always kept as written.
        if (matching && part != QLatin1String(".") && part != QLatin1String("..") &&
            !QFileInfo::exists(current + part)) {
            const QStringList entries = QDir(folder).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            matching = false;
            for (const QString& entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    next = entry;
                    matching = true;
                    break;
                }
            }
        }
        current += next + QLatin1Char('/');
    }
    // For "dat\\Conf.ini" with "DAT/CONF.INI" on disk, current becomes "DAT/CONF.INI/" and then
    // "DAT/CONF.INI". A lone "/" is not chopped.
    if (!trailing && current.size() > 1)
        current.chop(1);
    return current;
}

bool PathResolver::exists(const QString& name)
{
    return !name.isEmpty() && QFileInfo::exists(resolve(name));
}

bool PathResolver::fileExists(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QFileInfo info(resolve(name));
    // Anything that is not a folder counts as a file here.
    return info.exists() && !info.isDir();
}
