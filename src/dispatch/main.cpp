// corvana-dispatch: mails every pending request of the database that a
// CONF.INI names, with the same mails and rules as the operator's dialog,
// from a server's command line or timer.

#include "core/ConfOption.h"
#include "core/CorvanaError.h"
#include "core/Globals.h"
#include "core/Logging.h"
#include "core/PersonalData.h"
#include "data/DmDatos.h"
#include "mail/DataSetDispatchSource.h"
#include "mail/RequestDispatcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// Exit codes: everything sent; a failure stopped the run; the run ended but
// some requests stay pending (a refused address, a missing document, a
// physician another dispatcher was sending).
constexpr int kSent = 0;
constexpr int kFailed = 1;
constexpr int kPending = 2;

// "- 2 médicos <why>: a***@h***.es, b***@c***.es"
QString physiciansLine(const QStringList& addresses, const QString& why)
{
    QStringList masked;
    for (const QString& address : addresses)
        masked.append(PersonalData::maskAddress(address));
    return QStringLiteral("\n- %1 %2 %3: %4")
        .arg(addresses.size())
        .arg(addresses.size() == 1 ? QStringLiteral("médico") : QStringLiteral("médicos"), why,
             masked.join(QStringLiteral(", ")));
}

// The summary for the journal: physicians by count and masked address, never
// by name nor by the server's refusal, which names the address. Debug logging
// gives the whole summary.
QString summaryForOutput(const RequestDispatcher& dispatcher)
{
    if (lcMail().isDebugEnabled() || dispatcher.sentEverything())
        return dispatcher.summary();
    QString text = QStringLiteral("Envíos pendientes enviados, salvo lo siguiente, que queda "
                                  "pendiente:");
    if (!dispatcher.skippedAddresses().isEmpty())
        text += physiciansLine(dispatcher.skippedAddresses(),
                               QStringLiteral("cuya dirección rechazó el servidor de correo"));
    for (const QString& file : dispatcher.missingDocuments())
        text += QStringLiteral("\n- Falta el archivo %1").arg(file);
    if (!dispatcher.heldPhysicians().isEmpty())
        text += physiciansLine(dispatcher.heldPhysicians(),
                               QStringLiteral("que estaba enviando otro despachador"));
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvana-dispatch"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Envía por correo todas las peticiones pendientes de la base de datos."));
    parser.addHelpOption();
    const QCommandLineOption conf = ConfOption::option();
    parser.addOption(conf);
    parser.process(app);

    try {
        const QString confFile = ConfOption::locate(parser, conf);
        TdmDatos database;
        dmDatos = &database;
        database.ConfigureConnection(confFile);
        database.OpenDatabase();
        DataSetDispatchSource source(database.DBconexion(), *database.dbUsuarios(),
                                     *database.dbPedidos());
        RequestDispatcher dispatcher(source, confFile, ProgramFolder);
        QObject::connect(
            &dispatcher, &RequestDispatcher::progress, &app, [&out](int current, int total) {
                out << QStringLiteral("Médico %1 de %2").arg(current).arg(total) << Qt::endl;
            });
        dispatcher.run();
        out << summaryForOutput(dispatcher) << Qt::endl;
        dmDatos = nullptr;
        return dispatcher.sentEverything() ? kSent : kPending;
    } catch (const CorvanaError& error) {
        dmDatos = nullptr;
        err << PersonalData::masked(error.message(), lcMail()) << Qt::endl;
        return kFailed;
    }
}
