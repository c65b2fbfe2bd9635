// corvana-datos: answers a physician's requests about his data (see his
// data, erase it, withdraw his promotional consent) and keeps the data no
// longer than the retention period, on the database that a CONF.INI names;
// and sets the operator's code of that CONF.INI.

#include "analytics/AnalyticsSettings.h"
#include "analytics/EventStore.h"
#include "analytics/ReportWriter.h"
#include "analytics/VisitReport.h"
#include "core/ConfOption.h"
#include "core/CorvanaError.h"
#include "core/IniFile.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "core/PersonalData.h"
#include "data/DmDatos.h"
#include "datos/CodeEntry.h"
#include "operator/OperatorCode.h"
#include "privacy/ConsentWithdrawal.h"
#include "privacy/Erasure.h"
#include "privacy/PhysicianRecord.h"
#include "privacy/PhysicianRows.h"
#include "privacy/Retention.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// Exit codes: done; a failure; no physician with that address.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUnknown = 3;

// Printed both by olvidar and by the shared lookup of exportar and baja, always together with exit
// code kUnknown.
const QString kUnknownText = QStringLiteral("No hay ningún médico con esa dirección.");

// plural(1, "día", "días") gives "1 día" and plural(730, ...) gives "730 días". The words are
// decoded as UTF-8 so that accented forms print correctly.
QString plural(int count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(count == 1 ? one : many));
}

// Typed twice, so that a slip does not lock the operator out.
int setOperatorCode(const QString& confFile, QTextStream& out, QTextStream& err)
{
    // Both prompts are shown before anything is compared, so a mismatch is reported only after the
    // second entry.
    const std::optional<QString> code = ReadCode(QStringLiteral("Código del operador: "));
    const std::optional<QString> again = ReadCode(QStringLiteral("Repita el código: "));
    // End of input on either read counts the same as two codes that differ, and nothing is
    // written.
    if (!code || !again || *code != *again) {
        err << QStringLiteral("Los dos códigos no coinciden: no se ha cambiado nada.") << Qt::endl;
        return kFailed;
    }
    // Only the value returned by OperatorCode::hash reaches the CONF.INI file.
    OperatorCode::write(confFile, OperatorCode::hash(*code));
    out << QStringLiteral("Código del operador guardado en [GENERAL] CodigoOperador.") << Qt::endl;
    return kDone;
}

} // namespace

// Checks the command and its argument count, then runs codigo without a database and every other
// command on an opened connection. Each branch returns its own exit code, and a CorvanaError
// anywhere gives kFailed.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvana-datos"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Los derechos del médico sobre sus datos:\n"
        "  exportar EMAIL CARPETA  todo lo guardado de él, en datos.json y firma.jpg\n"
        "  olvidar EMAIL           lo borra todo y guarda solo una huella de la dirección\n"
        "  baja EMAIL              retira su consentimiento a comunicaciones comerciales\n"
        "  purgar                  borra lo guardado más tiempo del que indica\n"
        "                          [PRIVACIDAD] Conservacion (días, 730 si no se indica),\n"
        "                          y los eventos de las visitas más antiguos que\n"
        "                          [PRIVACIDAD] ConservacionEventos (días, 730 si no se indica)\n"
        "  informe --html FICHERO  el informe de las visitas (sin datos de ningún médico);\n"
        "                          también --csv CARPETA, --json FICHERO, --desde AAAA-MM-DD,\n"
        "                          --hasta AAAA-MM-DD y --puesto NOMBRE\n"
        "  codigo                  pide dos veces el código del operador y guarda su huella\n"
        "                          en [GENERAL] CodigoOperador"));
    parser.addHelpOption();
    const QCommandLineOption conf = ConfOption::option();
    parser.addOption(conf);
    const QCommandLineOption html(QStringLiteral("html"),
                                  QStringLiteral("El informe en una página HTML."),
                                  QStringLiteral("FICHERO"));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("Las tablas del informe en CSV, en esta carpeta."),
                                 QStringLiteral("CARPETA"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Las tablas del informe en JSON."),
                                  QStringLiteral("FICHERO"));
    const QCommandLineOption from(QStringLiteral("desde"),
                                  QStringLiteral("Primer día del informe."),
                                  QStringLiteral("AAAA-MM-DD"));
    const QCommandLineOption to(QStringLiteral("hasta"), QStringLiteral("Último día del informe."),
                                QStringLiteral("AAAA-MM-DD"));
    const QCommandLineOption stand(QStringLiteral("puesto"), QStringLiteral("Solo este puesto."),
                                   QStringLiteral("NOMBRE"));
    parser.addOptions({html, csv, json, from, to, stand});
    parser.addPositionalArgument(QStringLiteral("orden"),
                                 QStringLiteral("exportar, olvidar, baja, purgar, codigo o informe"));
    // process() handles --help and rejects unknown options, ending the program before any command
    // runs.
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    // The positional count each command needs, the command itself included: "exportar EMAIL
    // CARPETA" is 3, "olvidar EMAIL" is 2, "purgar" is 1, and an unknown command gives -1.
    const qsizetype wanted =
        command == QLatin1String("exportar")                                      ? 3
        : command == QLatin1String("olvidar") || command == QLatin1String("baja") ? 2
        : command == QLatin1String("purgar") || command == QLatin1String("codigo") ||
                command == QLatin1String("informe")
            ? 1
            : -1;
    // An extra or a missing argument is rejected as well, so "purgar x" exits with kFailed.
    if (wanted < 0 || args.size() != wanted) {
        err << QStringLiteral("Orden no válida. Use: corvana-datos [--conf CONF.INI] "
                              "exportar EMAIL CARPETA | olvidar EMAIL | baja EMAIL | purgar | "
                              "codigo | informe --html FICHERO")
            << Qt::endl;
        return kFailed;
    }
    const QString email = args.value(1);

    try {
        // The database is found as the program and corvana-dispatch find it.
        const QString confFile = ConfOption::locate(parser, conf);
        // codigo only resolves the CONF.INI path and never opens the database.
        if (command == QLatin1String("codigo"))
            return setOperatorCode(PathResolver::resolve(confFile), out, err);
        // Read first: a wrong value stops the purge before anything is opened.
        const bool purging = command == QLatin1String("purgar");
        const int days = purging ? Retention::retentionDays(PathResolver::resolve(confFile)) : 0;
        // The events period is read from the same resolved CONF.INI. Commands other than purgar
        // get 0 here and never use it.
        const int eventDays =
            purging ? AnalyticsSettings::keepDays(IniFile(PathResolver::resolve(confFile))) : 0;
        // One TdmDatos connection, configured from the same CONF.INI, serves every command below.
        TdmDatos module;
        module.ConfigureConnection(confFile);
        Database& database = module.DBconexion();
        database.open();

        if (command == QLatin1String("informe")) {
            // --html is required, while --csv and --json only write the same tables in other
            // forms.
            if (!parser.isSet(html))
                throw CorvanaError(QStringLiteral("Falta --html FICHERO."));
            ReportScope scope;
            // Walks the two date options and writes each parsed date straight into the ReportScope
            // through its pointer. An absent option leaves that bound as ReportScope holds it by
            // default.
            for (const auto& [option, date] :
                 {std::pair{&from, &scope.from}, std::pair{&to, &scope.to}}) {
                if (!parser.isSet(*option))
                    continue;
                *date = QDate::fromString(parser.value(*option), Qt::ISODate);
                // Only the ISO form parses; a day typed in any other form is invalid and stops the
                // report with the text as typed.
                if (!date->isValid())
                    throw CorvanaError(QStringLiteral("La fecha «%1» no es válida; use AAAA-MM-DD.")
                                           .arg(parser.value(*option)));
            }
            scope.stand = parser.value(stand);
            // The events table is made sure of before VisitReport reads from the database.
            EventStore(database).ensureTable();
            const QList<ReportTable> tables = VisitReport(database, scope).tables();
            ReportWriter::html(tables, scope, parser.value(html));
            if (parser.isSet(csv))
                ReportWriter::csv(tables, parser.value(csv));
            if (parser.isSet(json))
                ReportWriter::json(tables, scope, parser.value(json));
            out << QStringLiteral("Informe escrito en %1.").arg(parser.value(html)) << Qt::endl;
            return kDone;
        }

        if (command == QLatin1String("purgar")) {
            // Purges with the days read before the connection opened, and each count of PurgedRows
            // fills one line of the summary.
            const PurgedRows purged = Retention(database).purge(days);
            out << QStringLiteral("Purga de lo guardado más de %1:\n"
                                  "- médicos borrados por antigüedad: %2\n"
                                  "- médicos de direcciones olvidadas que habían vuelto, "
                                  "borrados: %3\n"
                                  "- pedidos borrados con ellos: %4\n"
                                  "- pedidos enviados vaciados: %5")
                       .arg(plural(days, "día", "días"))
                       .arg(purged.physicians)
                       .arg(purged.forgotten)
                       .arg(purged.orders)
                       .arg(purged.blanked)
                << Qt::endl;
            // Visit events are purged after the physicians, by their own period eventDays.
            EventStore events(database);
            events.ensureTable();
            out << QStringLiteral("- eventos de visitas de más de %1, borrados: %2")
                       .arg(plural(eventDays, "día", "días"))
                       .arg(events.purge(eventDays))
                << Qt::endl;
            // This line appears only when some physicians were kept because no registration date
            // was found for them.
            if (purged.undated > 0)
                out << QStringLiteral("- médicos que se conservan porque nada dice cuándo se "
                                      "registraron: %1")
                           .arg(purged.undated)
                    << Qt::endl;
            return kDone;
        }

        // olvidar runs before the shared lookup below: Erasure::forget finds the rows itself and
        // returns nothing when the address is unknown.
        if (command == QLatin1String("olvidar")) {
            const std::optional<ErasedRows> erased = Erasure(database).forget(email);
            if (!erased) {
                err << kUnknownText << Qt::endl;
                return kUnknown;
            }
            out << QStringLiteral("Olvidado: %1, %2 y %3 borrados; queda solo la huella de la "
                                  "dirección.")
                       .arg(plural(erased->physicians, "médico", "médicos"),
                            plural(erased->orders, "pedido", "pedidos"),
                            plural(erased->consents, "consentimiento", "consentimientos"))
                << Qt::endl;
            return kDone;
        }

        // exportar and baja share this lookup, and an address with no rows exits with kUnknown
        // before anything is written.
        const QList<qint64> ids = PhysicianRows::find(database, email);
        if (ids.isEmpty()) {
            err << kUnknownText << Qt::endl;
            return kUnknown;
        }
        if (command == QLatin1String("exportar")) {
            // args.value(2) is CARPETA, which is always present because exportar needed exactly
            // three arguments.
            const ExportedRows exported = PhysicianRecord(database).write(ids, args.value(2));
            out << QStringLiteral("Exportado: %1, %2, %3 y %4.")
                       .arg(plural(exported.physicians, "médico", "médicos"),
                            plural(exported.orders, "pedido", "pedidos"),
                            plural(exported.consents, "consentimiento", "consentimientos"),
                            plural(exported.signatures, "firma", "firmas"))
                << Qt::endl;
        } else {
            // This branch is baja, the only command still possible after the earlier returns.
            const int withdrawn = ConsentWithdrawal::withdraw(database, ids);
            out << QStringLiteral("Baja de comunicaciones comerciales: %1 retirado.")
                       .arg(plural(withdrawn, "consentimiento", "consentimientos"))
                << Qt::endl;
        }
        return kDone;
    } catch (const CorvanaError& error) {
        err << PersonalData::masked(error.message(), lcPrivacy()) << Qt::endl;
        return kFailed;
    }
}
