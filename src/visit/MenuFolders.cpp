/*
 * Builds the path of a menu section's folder and decides whether a path stays inside a folder. The
 * check runs twice: first on the text, once "." and ".." are cleaned away, then, when both paths
 * exist, on their real paths with links followed. SectionFolder uses both: it turns away names
 * with separators or control characters, builds the folder with MenuFolder and returns it only
 * when LiesInside places it under DAT/Interfaz.
 */
#include "visit/MenuFolders.h"

#include "core/PathResolver.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool within(const QString& base, const QString& path)
{
    // A plain prefix test would put "/a/bc" inside "/a/b", so the path must equal base or go on
    // with a '/'. The root "/" is a case of its own because base + '/' would be "//".
    return path == base || path.startsWith(base + QLatin1Char('/')) ||
           (base == QLatin1String("/") && path.startsWith(base));
}

} // namespace

QString MenuFolder(const QString& programFolder, const QString& menu)
{
    return programFolder + QStringLiteral("DAT/Interfaz/") + menu + QLatin1Char('/');
}

bool LiesInside(const QString& folder, const QString& path)
{
    const QString base = QDir::cleanPath(PathResolver::resolve(folder));
    const QString target = QDir::cleanPath(PathResolver::resolve(path));
    if (base.isEmpty() || !within(base, target))
        return false;
    // A link inside the folder may still lead out of it.
    const QString realBase = QFileInfo(base).canonicalFilePath();
    const QString realTarget = QFileInfo(target).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the answer then rests on the
    // text check alone.
    return realBase.isEmpty() || realTarget.isEmpty() || within(realBase, realTarget);
}

QString SectionFolder(const QString& programFolder, const QString& section)
{
    // "2" gives ".../DAT/Interfaz/OPCION2/"; "../x" or "a\b" gives empty before any path is built.
    for (const QChar ch : section) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() < 0x20)
            return {};
    }
    const QString folder = MenuFolder(programFolder, QStringLiteral("OPCION") + section);
    return LiesInside(programFolder + QStringLiteral("DAT/Interfaz"), folder) ? folder : QString();
}
