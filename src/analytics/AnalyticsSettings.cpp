/*
 * Reads the analytics options from CONF.INI through IniFile. read() trims Puesto and falls back to
 * the machine's host name when it is blank. keepDays() gives the default for a blank value and
 * throws instead of returning for text that is not a whole number of 1 or more.
 */
#include "analytics/AnalyticsSettings.h"

#include "core/CorvanaError.h"
#include "core/IniFile.h"

#include <QSysInfo>

AnalyticsSettings AnalyticsSettings::read(const IniFile& ini)
{
    AnalyticsSettings settings;
    settings.stand = ini.readString(QStringLiteral("GENERAL"), QStringLiteral("Puesto")).trimmed();
    if (settings.stand.isEmpty())
        settings.stand = QSysInfo::machineHostName();
    return settings;
}

int AnalyticsSettings::keepDays(const IniFile& ini)
{
    const QString text =
        ini.readString(QStringLiteral("PRIVACIDAD"), QStringLiteral("ConservacionEventos"))
            .trimmed();
    if (text.isEmpty())
        return kDefaultKeepDays;
    bool ok = false;
    const int days = text.toInt(&ok);
    // For example "0", "-3" and "30d" throw, while " 30 " is trimmed to 30.
    if (!ok || days < 1)
        throw CorvanaError(
            QStringLiteral("El valor «%1» de ConservacionEventos en la sección PRIVACIDAD de "
                           "CONF.INI no es un número de días válido; no se ha borrado nada.")
                .arg(text));
    return days;
}
