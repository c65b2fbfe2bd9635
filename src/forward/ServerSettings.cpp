#include "forward/ServerSettings.h"

#include "core/GlimUtils.h"
#include "core/IniFile.h"
#include "data/ConnectionString.h"
#include "data/ServerTls.h"
#include "forward/ServerPlace.h"

#include <QSqlDatabase>

namespace {

const QString kSection = QStringLiteral("SERVIDOR");
const QString kInterval = QStringLiteral("Intervalo");
constexpr int kUnreadableInterval = 0;

QString keyOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

} // namespace

const QString ServerSettings::kInvalidSource =
    QStringLiteral("«Data Source» no es un servidor válido (host o host:puerto)");
const QString ServerSettings::kSameDatabase =
    QStringLiteral("es la misma base de datos que [CONEXION]");
const QString ServerSettings::kNoDriver = QStringLiteral("falta el controlador de PostgreSQL");

std::optional<ServerSettings> ServerSettings::read(const QString& confIniPath)
{
    return read(IniFile(confIniPath));
}

std::optional<ServerSettings> ServerSettings::read(const IniFile& ini)
{
    if (!ini.sectionExists(kSection))
        return std::nullopt;
    ServerSettings settings;
    QStringList parts;
    // Intervalo is ours; every other key is part of the connection string,
    // joined as [CONEXION]'s lines are.
    for (const QString& line : ini.readSectionValues(kSection)) {
        if (keyOf(line).compare(kInterval, Qt::CaseInsensitive) != 0) {
            parts << line;
            continue;
        }
        const QString value =
            RemoveChars(line.mid(line.indexOf(QLatin1Char('=')) + 1), u";").trimmed();
        if (value.isEmpty())
            continue;
        bool ok = false;
        const int seconds = value.toInt(&ok);
        settings.intervalSeconds = ok && seconds > 0 ? seconds : kUnreadableInterval;
    }
    settings.connectionString = RemoveChars(parts.join(QString()), u"\r\n");
    return settings;
}

QStringList ServerSettings::problems() const
{
    QStringList found = connectionProblems();
    if (intervalSeconds <= 0)
        found << QStringLiteral("«Intervalo» debe ser un número de segundos mayor que cero; se "
                                "usarán 30");
    return found;
}

QStringList ServerSettings::connectionProblems() const
{
    QStringList found;
    const ConnectionString parts(connectionString);
    if (parts.value(QStringLiteral("Provider"))
            .trimmed()
            .compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0)
        found << QStringLiteral("«Provider» debe ser «PostgreSQL;» (¿falta el «;» final de una "
                                "línea?)");
    if (parts.value(QStringLiteral("Data Source")).trimmed().isEmpty())
        found << QStringLiteral("falta «Data Source» (el servidor: host o host:puerto)");
    if (parts.value(QStringLiteral("Initial Catalog")).trimmed().isEmpty())
        found << QStringLiteral("falta «Initial Catalog» (el nombre de la base de datos)");
    if (parts.value(QStringLiteral("User ID")).trimmed().isEmpty())
        found << QStringLiteral("falta «User ID» (el usuario del servidor)");
    return found;
}

QStringList ServerSettings::refusals(const QString& localConnectionString) const
{
    QStringList found = connectionProblems();
    const std::optional<ServerPlace> place = ServerPlace::of(ConnectionString(connectionString));
    if (place && !place->valid)
        found << kInvalidSource;
    else if (place && place == ServerPlace::of(ConnectionString(localConnectionString)))
        found << kSameDatabase;
    if (place) {
        const ServerTls tls{ConnectionString(connectionString)};
        if (!tls.refusal().isEmpty())
            found << tls.refusal();
    }
    if (place && !QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        found << kNoDriver;
    return found;
}

std::optional<ServerSettings> ServerSettings::readUsable(const QString& confIniPath,
                                                         const QString& localConnectionString,
                                                         QStringList* refused)
{
    return readUsable(IniFile(confIniPath), localConnectionString, refused);
}

std::optional<ServerSettings> ServerSettings::readUsable(const IniFile& conf,
                                                         const QString& localConnectionString,
                                                         QStringList* refused)
{
    std::optional<ServerSettings> settings = read(conf);
    if (!settings)
        return settings;
    const QStringList found = settings->refusals(localConnectionString);
    if (refused)
        *refused = found;
    if (!found.isEmpty())
        return std::nullopt;
    return settings;
}
