/*
 * Checks the [SERVIDOR] section of CONF.INI the way the kiosk decides whether to forward.
 * ServerSettings supplies the problems and the refusals; refusals become errors and the remaining
 * problems become warnings. A server reached with SSL disabled adds a warning. checkServer returns
 * whether forwarding will happen.
 */
#include "check/PresentationChecker.h"

#include "core/GlimUtils.h"
#include "core/IniFile.h"
#include "data/ConnectionString.h"
#include "data/ServerTls.h"
#include "forward/ServerPlace.h"
#include "forward/ServerSettings.h"

namespace {

const QString kConf = QStringLiteral("DAT/CONF.INI");
const QString kSection = QStringLiteral("SERVIDOR");

} // namespace

bool PresentationChecker::checkServer()
{
    // Without [SERVIDOR] settings nothing is forwarded and nothing is reported.
    const std::optional<ServerSettings> server = ServerSettings::read(conf());
    if (!server)
        return false;
    const QString noForwarding = QStringLiteral(
        "no se reenviará nada al servidor: los registros y pedidos se quedarán en este quiosco");

    // The kiosk decides with the same refusals: any of them stops the
    // forwarding; a wrong interval only falls back to the default.
    const QString local =
        RemoveChars(conf().readSectionValues(QStringLiteral("CONEXION")).join(QString()), u"\r\n");
    const QStringList refusals = server->refusals(local);
    // A problem that is also a refusal is reported only once, as an error by the next loop.
    for (const QString& problem : server->problems())
        if (!refusals.contains(problem))
            add(CheckSeverity::Warning, kConf, 0, kSection, problem, {});
    for (const QString& refusal : refusals)
        add(CheckSeverity::Error, kConf, 0, kSection, refusal,
            refusal == ServerSettings::kSameDatabase
                ? QStringLiteral("el quiosco se reenviaría a sí mismo; escriba en [CONEXION] la "
                                 "base de datos propia del quiosco («Provider=SQLite;»)")
                : noForwarding);
    warnClearByChoice(ConnectionString(server->connectionString), kSection);
    return refusals.isEmpty();
}

void PresentationChecker::warnClearByChoice(const ConnectionString& parts, const QString& section)
{
    if (ServerPlace::of(parts) && ServerTls(parts).clearByChoice())
        add(CheckSeverity::Warning, kConf, 0, section,
            QStringLiteral("«SSL=disable»: la conexión con el servidor «%1» no va cifrada")
                .arg(ServerTls(parts).host()),
            QStringLiteral("la contraseña y los datos de los médicos cruzarán la red sin cifrar "
                           "y sin comprobar a qué equipo llegan; escriba «SSL=verify-full;» con "
                           "«CertificadoRaiz»"));
}
