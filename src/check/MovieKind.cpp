#include "check/MovieKind.h"

#include "core/FlashRuntime.h"

#include <QFileInfo>

bool MovieKindIsSupported(const QString& fileName)
{
    // HTML5 movies, and Flash movies when Ruffle lies beside the program.
    if (MovieKindIsFlash(fileName))
        return FlashRuntime::isInstalled();
    const QString kind = QFileInfo(fileName).suffix().toLower();
    return kind == QLatin1String("html") || kind == QLatin1String("htm");
}

bool MovieKindIsFlash(const QString& fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("swf"), Qt::CaseInsensitive) == 0;
}
