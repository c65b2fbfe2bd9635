/*
 * Adds a separator unless the folder already ends in one, then resolves DAT/CONF.INI beneath it.
 */
#include "core/ConfIni.h"

#include "core/PathResolver.h"

QString ConfIniPath(const QString& folder)
{
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\')))
        base += QLatin1Char('/');
    return PathResolver::resolve(base + QStringLiteral("DAT/CONF.INI"));
}
