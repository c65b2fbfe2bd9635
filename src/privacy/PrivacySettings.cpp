#include "privacy/PrivacySettings.h"

#include "core/GlimUtils.h"
#include "core/IniFile.h"
#include "core/Logging.h"

#include <QSysInfo>

PrivacySettings PrivacySettings::read(const QString& iniFileName)
{
    return read(IniFile(iniFileName));
}

PrivacySettings PrivacySettings::read(const IniFile& ini)
{
    const QString general = QStringLiteral("GENERAL");
    PrivacySettings settings;
    settings.responsable = ini.readString(general, QStringLiteral("Responsable")).trimmed();
    settings.privacidadEMail = ini.readString(general, QStringLiteral("PrivacidadEMail")).trimmed();
    settings.kiosco = ini.readString(general, QStringLiteral("Kiosco")).trimmed();
    if (settings.kiosco.isEmpty())
        settings.kiosco = QSysInfo::machineHostName();
    const QString days =
        ini.readString(QStringLiteral("PRIVACIDAD"), QStringLiteral("Conservacion")).trimmed();
    if (!days.isEmpty()) {
        const std::optional<int> value = ParseInteger(days);
        if (value && *value > 0) {
            settings.conservacionDias = *value;
        } else {
            settings.badConservacion = days;
            qCWarning(lcPrivacy).noquote()
                << "PRIVACIDAD/Conservacion is not a positive number of days:" << days
                << "- the default is used";
        }
    }
    return settings;
}
