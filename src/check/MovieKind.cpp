#include "check/MovieKind.h"

#include "core/FlashRuntime.h"

#include <QFileInfo>

bool MovieKindIsSupported(const QString& fileName)
{
    // HTML5 movies, and Flash movies when Ruffle lies beside the program.
    const QString kind = QFileInfo(fileName).suffix().toLower();
    if (kind == QLatin1String("swf"))
        return FlashRuntime::isInstalled();
    return kind == QLatin1String("html") || kind == QLatin1String("htm");
}
