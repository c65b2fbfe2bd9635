#include "fleet/StandReport.h"

bool StandReport::silent() const
{
    if (!lastSeen.isValid())
        return true;
    const qint64 interval = heartbeat.intervalSeconds > 0 ? heartbeat.intervalSeconds : 60;
    return lastSeen.secsTo(serverNow) > kSilentIntervals * interval;
}

bool StandReport::expiresSoon() const
{
    if (!packageLastDay.isValid())
        return false;
    return serverNow.toLocalTime().date().daysTo(packageLastDay) <= kExpiryWarningDays;
}

QString StandReport::stateText() const
{
    QString text = silent() ? QStringLiteral("sin conexión") : QStringLiteral("en línea");
    if (packageRecalled)
        text += QStringLiteral(", paquete retirado");
    if (expiresSoon()) {
        const bool past = serverNow.toLocalTime().date() > packageLastDay;
        text += (past ? QStringLiteral(", caducó el %1") : QStringLiteral(", caduca el %1"))
                    .arg(packageLastDay.toString(Qt::ISODate));
    }
    return text;
}
