/*
 * Reads a stand's fleet settings from CONF.INI through IniFile and lists what is wrong with them.
 * read returns nullopt when there is no [FLOTA] section and otherwise fills every field without
 * judging it. problems() does the checking, so the settings are checked only when it is called.
 */
#include "fleet/FleetSettings.h"

#include "core/IniFile.h"
#include "fleet/FleetKeys.h"

#include <QSysInfo>
#include <QUrl>

namespace {

const QString kSection = QStringLiteral("FLOTA");

// 0 for a value that is not a whole number of seconds above 0.
int seconds(const IniFile& ini, const QString& key, int defaultValue)
{
    const QString text = ini.readString(kSection, key).trimmed();
    // A missing or blank key takes the default. A value that is present but bad, such as "abc",
    // "0" or "-5", gives 0, which problems() then reports instead of quietly using the default.
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? value : 0;
}

} // namespace

std::optional<FleetSettings> FleetSettings::read(const QString& confIniPath)
{
    const IniFile ini(confIniPath);
    if (!ini.sectionExists(kSection))
        return std::nullopt;
    FleetSettings settings;
    settings.stand = ini.readString(QStringLiteral("GENERAL"), QStringLiteral("Puesto")).trimmed();
    // Falls back to the host name; problems() reports an empty stand only when that is empty too.
    if (settings.stand.isEmpty())
        settings.stand = QSysInfo::machineHostName();
    settings.origin = ini.readString(kSection, QStringLiteral("Origen")).trimmed();
    while (settings.origin.endsWith(QLatin1Char('/')))
        settings.origin.chop(1);
    settings.publicKeyText = ini.readString(kSection, QStringLiteral("ClavePublica")).trimmed();
    settings.intervalSeconds = seconds(ini, QStringLiteral("Intervalo"), 300);
    settings.heartbeatSeconds = seconds(ini, QStringLiteral("Latido"), 60);
    return settings;
}

QStringList FleetSettings::problems() const
{
    QStringList found;
    // StrictMode rejects malformed text instead of correcting it. The host test refuses text such
    // as "http:/x", which has no host.
    const QUrl url(origin, QUrl::StrictMode);
    if (origin.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        found << QStringLiteral("[FLOTA] Origen no es una dirección http:// o https://");
    // Reuses the strict base64 decoding, so only text that decodes to exactly a public key's
    // length passes.
    if (FleetKeys::publicKeyFromText(publicKeyText).isEmpty())
        found << QStringLiteral("[FLOTA] ClavePublica no es la clave que mostró "
                                "«corvana-flota claves»");
    if (intervalSeconds <= 0)
        found << QStringLiteral("[FLOTA] Intervalo no es un número de segundos mayor que 0");
    if (heartbeatSeconds <= 0)
        found << QStringLiteral("[FLOTA] Latido no es un número de segundos mayor que 0");
    if (stand.isEmpty())
        found << QStringLiteral("[GENERAL] Puesto está vacío y el equipo no tiene nombre");
    return found;
}
