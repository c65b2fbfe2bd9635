#include "forward/ServerPlace.h"

#include "data/ConnectionString.h"

#include <QStringList>

std::optional<ServerPlace> ServerPlace::of(const ConnectionString& parts)
{
    if (parts.value(QStringLiteral("Provider"))
            .trimmed()
            .compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    ServerPlace place;
    QString host = parts.value(QStringLiteral("Data Source")).trimmed();
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && !host.endsWith(QLatin1Char(']'))) {
        place.port = host.mid(colon + 1).toInt(&place.valid);
        host = host.left(colon);
    }
    host = host.toLower();
    // The program takes an empty host as this computer, as "localhost" is.
    static const QStringList loopback = {QString(), QStringLiteral("localhost"),
                                         QStringLiteral("127.0.0.1"), QStringLiteral("::1"),
                                         QStringLiteral("[::1]")};
    place.host = loopback.contains(host) ? QStringLiteral("127.0.0.1") : host;
    place.catalog = parts.value(QStringLiteral("Initial Catalog")).trimmed();
    return place;
}
