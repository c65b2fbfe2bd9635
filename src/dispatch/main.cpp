// corvana-dispatch: mails every pending request of the database that a
// CONF.INI names, with the same mails and rules as the operator's dialog,
// from a server's command line or timer.

#include "core/CorvanaError.h"
#include "core/Globals.h"
#include "core/PathResolver.h"
#include "core/WritableFolder.h"
#include "data/DmDatos.h"
#include "mail/DataSetDispatchSource.h"
#include "mail/RequestDispatcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Exit codes: everything sent; a failure stopped the run; the run ended but
// some requests stay pending (a refused address, a missing document, a
// physician another dispatcher was sending).
constexpr int kSent = 0;
constexpr int kFailed = 1;
constexpr int kPending = 2;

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
    const QCommandLineOption conf(
        QStringLiteral("conf"),
        QStringLiteral("El archivo CONF.INI de la presentación (DAT/CONF.INI de la carpeta "
                       "del programa si no se indica)."),
        QStringLiteral("archivo"));
    parser.addOption(conf);
    parser.process(app);

    // The documents and the database file lie in the folder above DAT.
    const QString confFile = parser.isSet(conf) ? QFileInfo(parser.value(conf)).absoluteFilePath()
                                                : QCoreApplication::applicationDirPath() +
                                                      QStringLiteral("/DAT/CONF.INI");
    if (!QFileInfo::exists(PathResolver::resolve(confFile))) {
        err << QStringLiteral("No se encuentra el archivo de configuración «%1».").arg(confFile)
            << Qt::endl;
        return kFailed;
    }
    ProgramFolder = QFileInfo(QFileInfo(confFile).absolutePath()).absolutePath() + u'/';
    // Run by the kiosk's user on an installed program, it mails the requests
    // of the database the program made in his data folder.
    DataFolder = WritableFolder::forProgram(ProgramFolder);

    try {
        TdmDatos database;
        dmDatos = &database;
        database.ConfigureConnection();
        database.OpenDatabase();
        TDataSetDispatchSource source(database.DBconexion(), *database.dbUsuarios(),
                                      *database.dbPedidos());
        TRequestDispatcher dispatcher(source, confFile, ProgramFolder);
        QObject::connect(
            &dispatcher, &TRequestDispatcher::progress, &app, [&out](int current, int total) {
                out << QStringLiteral("Médico %1 de %2").arg(current).arg(total) << Qt::endl;
            });
        dispatcher.run();
        out << dispatcher.summary() << Qt::endl;
        dmDatos = nullptr;
        return dispatcher.sentEverything() ? kSent : kPending;
    } catch (const CorvanaError& error) {
        dmDatos = nullptr;
        err << error.message() << Qt::endl;
        return kFailed;
    }
}
