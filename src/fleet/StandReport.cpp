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

QJsonObject StandReport::toJson() const
{
    const auto number = [](qint64 value) {
        return value < 0 ? QJsonValue() : QJsonValue(static_cast<double>(value));
    };
    return QJsonObject{
        {QStringLiteral("puesto"), heartbeat.stand},
        {QStringLiteral("visto"),
         lastSeen.isValid() ? QJsonValue(lastSeen.toUTC().toString(Qt::ISODate)) : QJsonValue()},
        {QStringLiteral("programa"), heartbeat.programVersion},
        {QStringLiteral("paquete"), heartbeat.package},
        {QStringLiteral("version"), number(heartbeat.packageVersion)},
        {QStringLiteral("discoLibre"), number(heartbeat.freeDiskBytes)},
        {QStringLiteral("memoria"), number(heartbeat.memoryBytes)},
        {QStringLiteral("activo"), number(heartbeat.uptimeSeconds)},
        {QStringLiteral("desfaseMs"), static_cast<double>(heartbeat.clockOffsetMs)},
        {QStringLiteral("ultimoError"), heartbeat.lastError},
        {QStringLiteral("sinConexion"), silent()},
        {QStringLiteral("retirado"), packageRecalled},
        {QStringLiteral("caducaPronto"), expiresSoon()},
        {QStringLiteral("hasta"), packageLastDay.isValid()
                                      ? QJsonValue(packageLastDay.toString(Qt::ISODate))
                                      : QJsonValue()},
        {QStringLiteral("estado"), stateText()},
    };
}
