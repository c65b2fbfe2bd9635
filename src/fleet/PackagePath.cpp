/*
 * Checks a manifest path character by character, then part by part, and returns false at the first
 * rule broken.
 */
#include "fleet/PackagePath.h"

#include <QStringList>

bool PackagePath::isSafe(const QString& path)
{
    if (path.isEmpty() || path.size() > kMaxLength || path.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\') ||
            c == QLatin1Char(':'))
            return false;
    // A doubled or trailing slash, as in "a//b" or "a/", yields an empty part.
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}
