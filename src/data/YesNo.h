#pragma once

#include "data/Database.h"

#include <QString>
#include <QVariant>

// A yes/no column as any version or tool may have stored it: a boolean, a
// number (Access keeps yes as -1) or a text ("true", "Sí", "1"...). Anything
// else, null included, is no. The same rule in C++ and in SQL, so that what
// the program shows as sent is what the dispatcher leaves alone.
class YesNo final
{
public:
    static bool isYes(const QVariant& value);
    // An SQL expression that is true when column holds a yes, false
    // otherwise (never null).
    static QString sqlIsYes(DatabaseEngine engine, const QString& column);
};
