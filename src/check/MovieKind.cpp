#include "check/MovieKind.h"

#include <QFileInfo>

bool MovieKindIsSupported(const QString& fileName)
{
    // HTML5 movies only; a Flash movie (.swf) cannot be shown yet.
    const QString kind = QFileInfo(fileName).suffix().toLower();
    return kind == QLatin1String("html") || kind == QLatin1String("htm");
}
