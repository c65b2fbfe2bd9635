// corvana-flota: the company's presentations published to its stands, on
// the server that a CONF.INI names ([CONEXION], its PostgreSQL, and
// [FLOTA] Destino, the folder its HTTP server serves).

#include "check/PresentationChecker.h"
#include "core/ConfOption.h"
#include "core/CorvanaError.h"
#include "core/IniFile.h"
#include "core/PathResolver.h"
#include "core/PersonalData.h"
#include "data/DmDatos.h"
#include "fleet/FleetKeys.h"
#include "fleet/FleetLogging.h"
#include "fleet/FleetServer.h"
#include "fleet/PackagePublisher.h"
#include "fleet/SignedManifest.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

namespace {

// Exit codes: done; a failure; a presentation refused (it fails the check,
// or has expired).
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kRefused = 2;

const QString kUsage = QStringLiteral(
    "Orden no válida. Use: corvana-flota --conf CONF.INI claves CARPETA | publicar CARPETA "
    "--aprobacion CODIGO --desde AAAA-MM-DD --hasta AAAA-MM-DD --clave FICHERO | "
    "asignar VERSION [PUESTO...] | retirar VERSION | estado [--json]");

QDate day(const QString& text, const QString& option)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw CorvanaError(QStringLiteral("--%1 no es una fecha AAAA-MM-DD.").arg(option));
    return date;
}

qint64 version(const QString& text)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < 1)
        throw CorvanaError(QStringLiteral("«%1» no es un número de versión.").arg(text));
    return number;
}

QString destination(const QString& confFile)
{
    const QString value =
        IniFile(confFile).readString(QStringLiteral("FLOTA"), QStringLiteral("Destino")).trimmed();
    if (value.isEmpty())
        throw CorvanaError(
            QStringLiteral("CONF.INI no indica [FLOTA] Destino, la carpeta que sirve el "
                           "servidor HTTP."));
    return QDir(QFileInfo(confFile).absolutePath()).absoluteFilePath(PathResolver::resolve(value));
}

QString bytes(qint64 value)
{
    if (value < 0)
        return QStringLiteral("-");
    return QStringLiteral("%1 MB").arg(value / (1024 * 1024));
}

void printStands(const QList<StandReport>& stands, bool json, QTextStream& out)
{
    if (json) {
        QJsonArray list;
        for (const StandReport& stand : stands)
            list.append(stand.toJson());
        out << QJsonDocument(list).toJson(QJsonDocument::Indented);
        return;
    }
    if (stands.isEmpty()) {
        out << QStringLiteral("No hay ningún puesto.") << Qt::endl;
        return;
    }
    out << QStringLiteral("Puesto\tVisto\tPaquete\tVersión\tPrograma\tDisco libre\tEstado")
        << Qt::endl;
    for (const StandReport& stand : stands) {
        const Heartbeat& beat = stand.heartbeat;
        out << beat.stand << '\t'
            << (stand.lastSeen.isValid()
                    ? stand.lastSeen.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    : QStringLiteral("nunca"))
            << '\t' << (beat.package.isEmpty() ? QStringLiteral("-") : beat.package) << '\t'
            << (beat.packageVersion > 0 ? QString::number(beat.packageVersion)
                                        : QStringLiteral("-"))
            << '\t' << (beat.programVersion.isEmpty() ? QStringLiteral("-") : beat.programVersion)
            << '\t' << bytes(beat.freeDiskBytes) << '\t' << stand.stateText() << Qt::endl;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvana-flota"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Las presentaciones de la empresa, publicadas en sus puestos:\n"
        "  claves CARPETA            crea el par de claves y muestra la pública\n"
        "  publicar CARPETA          publica la carpeta DAT de una presentación\n"
        "  asignar VERSION [PUESTO]  da una versión a los puestos nombrados, o a todos\n"
        "  retirar VERSION           retira una versión de todos los puestos\n"
        "  estado [--json]           el estado de los puestos"));
    parser.addHelpOption();
    const QCommandLineOption conf = ConfOption::option();
    const QCommandLineOption approval(QStringLiteral("aprobacion"),
                                      QStringLiteral("El código de aprobación."),
                                      QStringLiteral("CODIGO"));
    const QCommandLineOption from(QStringLiteral("desde"), QStringLiteral("El primer día válido."),
                                  QStringLiteral("AAAA-MM-DD"));
    const QCommandLineOption until(QStringLiteral("hasta"), QStringLiteral("El último día válido."),
                                   QStringLiteral("AAAA-MM-DD"));
    const QCommandLineOption key(QStringLiteral("clave"), QStringLiteral("La clave secreta."),
                                 QStringLiteral("FICHERO"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Salida en JSON."));
    parser.addOptions({conf, approval, from, until, key, json});
    parser.addPositionalArgument(QStringLiteral("orden"),
                                 QStringLiteral("claves, publicar, asignar, retirar o estado"));
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    const bool sound =
        (command == QLatin1String("claves") && args.size() == 2) ||
        (command == QLatin1String("publicar") && args.size() == 2 && parser.isSet(approval) &&
         parser.isSet(from) && parser.isSet(until) && parser.isSet(key)) ||
        (command == QLatin1String("asignar") && args.size() >= 2) ||
        (command == QLatin1String("retirar") && args.size() == 2) ||
        (command == QLatin1String("estado") && args.size() == 1);
    if (!sound) {
        err << kUsage << Qt::endl;
        return kFailed;
    }

    try {
        if (command == QLatin1String("claves")) {
            out << FleetKeys::generate(args.value(1)) << Qt::endl;
            return kDone;
        }

        const QString confFile = ConfOption::locate(parser, conf);
        // Everything about the presentation is checked before the server is reached.
        FleetManifest manifest;
        QByteArray secretKey;
        QString folder;
        if (command == QLatin1String("publicar")) {
            folder = QDir(args.value(1)).absolutePath();
            manifest.approval = parser.value(approval).trimmed();
            manifest.firstDay = day(parser.value(from), QStringLiteral("desde"));
            manifest.lastDay = day(parser.value(until), QStringLiteral("hasta"));
            if (manifest.approval.isEmpty())
                throw CorvanaError(QStringLiteral("El código de aprobación está vacío."));
            if (manifest.lastDay < manifest.firstDay)
                throw CorvanaError(QStringLiteral("--hasta es anterior a --desde."));
            if (manifest.lastDay < QDate::currentDate()) {
                err << QStringLiteral("La presentación ya ha caducado (su último día fue el %1): "
                                      "no se publica.")
                           .arg(manifest.lastDay.toString(Qt::ISODate))
                    << Qt::endl;
                return kRefused;
            }
            secretKey = FleetKeys::readSecretKey(parser.value(key));
            if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("SETTINGS.XML")))) {
                err << QStringLiteral("«%1» no es la carpeta DAT de una presentación: le falta "
                                      "SETTINGS.XML.")
                           .arg(args.value(1))
                    << Qt::endl;
                return kRefused;
            }
            // As "corvana --check" reads it, from the folder above DAT.
            PresentationChecker checker(QFileInfo(folder).absolutePath());
            const QList<CheckProblem> problems = checker.run();
            if (PresentationChecker::hasErrors(problems)) {
                for (const CheckProblem& problem : problems)
                    err << PresentationChecker::format(problem) << Qt::endl;
                err << PresentationChecker::summary(problems) << Qt::endl
                    << QStringLiteral("La presentación no pasa la comprobación: no se publica.")
                    << Qt::endl;
                return kRefused;
            }
            const FleetManifest listed = PackagePublisher(destination(confFile)).scan(folder);
            manifest.files = listed.files;
            manifest.name = QFileInfo(QFileInfo(folder).absolutePath()).fileName();
            if (manifest.name.isEmpty())
                manifest.name = QStringLiteral("Presentación");
        }

        TdmDatos module;
        module.ConfigureConnection(confFile);
        Database& database = module.DBconexion();
        database.open();
        FleetServer server(database);
        server.prepare();

        if (command == QLatin1String("publicar")) {
            // Files first: a manifest on the server always finds its files.
            const int copied = PackagePublisher(destination(confFile)).store(manifest, folder);
            const qint64 published = server.publish([&](qint64 number) {
                manifest.version = number;
                return SignedManifest::make(manifest, secretKey);
            });
            qCInfo(lcFleet) << "published version" << published << "files copied:" << copied;
            out << published << Qt::endl;
            return kDone;
        }
        if (command == QLatin1String("asignar")) {
            const qint64 number = version(args.value(1));
            server.assign(number, args.mid(2));
            out << (args.size() > 2
                        ? QStringLiteral("Versión %1 asignada a %2.")
                              .arg(number)
                              .arg(args.mid(2).join(QStringLiteral(", ")))
                        : QStringLiteral("Versión %1 asignada a todos los puestos.").arg(number))
                << Qt::endl;
            return kDone;
        }
        if (command == QLatin1String("retirar")) {
            const qint64 number = version(args.value(1));
            server.recall(number);
            out << QStringLiteral("Versión %1 retirada: los puestos dejan de mostrarla en su "
                                  "próximo contacto.")
                       .arg(number)
                << Qt::endl;
            return kDone;
        }
        printStands(server.stands(), parser.isSet(json), out);
        return kDone;
    } catch (const CorvanaError& error) {
        err << PersonalData::masked(error.message(), lcFleet()) << Qt::endl;
        return kFailed;
    }
}
