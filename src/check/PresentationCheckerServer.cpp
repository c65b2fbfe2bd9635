#include "check/PresentationChecker.h"

#include "core/GlimUtils.h"
#include "core/IniFile.h"
#include "data/ConnectionString.h"
#include "forward/ServerSettings.h"

#include <QSqlDatabase>

namespace {

const QString kConf = QStringLiteral("DAT/CONF.INI");
const QString kSection = QStringLiteral("SERVIDOR");
constexpr int kDefaultPort = 5432;

// A PostgreSQL database as a connection string names it: host, port and
// database; the login does not make it another one.
struct ServerPlace
{
    QString host;
    int port = kDefaultPort;
    QString catalog;
    bool valid = true;

    friend bool operator==(const ServerPlace&, const ServerPlace&) = default;
};

std::optional<ServerPlace> placeOf(const ConnectionString& parts)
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

ConnectionString sectionParts(const IniFile& ini, const QString& section)
{
    return ConnectionString(RemoveChars(ini.readSectionValues(section).join(QString()), u"\r\n"));
}

} // namespace

bool PresentationChecker::checkServer()
{
    const std::optional<ServerSettings> server = ServerSettings::read(m_folder + kConf);
    if (!server)
        return false;
    const QString noForwarding = QStringLiteral(
        "no se reenviará nada al servidor: los registros y pedidos se quedarán en este quiosco");

    // Only a wrong interval is coped with (the default is used); the
    // problems that remain with a sound one stop the forwarding.
    ServerSettings withInterval = *server;
    withInterval.intervalSeconds = 30;
    const QStringList fatal = withInterval.problems();
    for (const QString& problem : server->problems()) {
        if (fatal.contains(problem))
            add(CheckSeverity::Error, kConf, 0, kSection, problem, noForwarding);
        else
            add(CheckSeverity::Warning, kConf, 0, kSection, problem, {});
    }

    const IniFile ini(m_folder + kConf);
    const std::optional<ServerPlace> place = placeOf(ConnectionString(server->connectionString));
    if (place && !place->valid)
        add(CheckSeverity::Error, kConf, 0, kSection,
            QStringLiteral("«Data Source» no es un servidor válido (host o host:puerto)"),
            noForwarding);
    else if (place && place == placeOf(sectionParts(ini, QStringLiteral("CONEXION"))))
        add(CheckSeverity::Error, kConf, 0, kSection,
            QStringLiteral("es la misma base de datos que [CONEXION]"),
            QStringLiteral("el quiosco se reenviaría a sí mismo; escriba en [CONEXION] la base "
                           "de datos propia del quiosco («Provider=SQLite;»)"));
    if (place && !QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        add(CheckSeverity::Error, kConf, 0, kSection,
            QStringLiteral("falta el controlador de PostgreSQL"), noForwarding);
    return true;
}
