#include "core/ConfOption.h"

#include "core/ConfIni.h"
#include "core/CorvanaError.h"
#include "core/Globals.h"
#include "core/PathResolver.h"
#include "core/WritableFolder.h"

#include <QCoreApplication>
#include <QFileInfo>

QCommandLineOption ConfOption::option()
{
    return QCommandLineOption(
        QStringLiteral("conf"),
        QStringLiteral("El archivo CONF.INI de la presentación (DAT/CONF.INI de la carpeta "
                       "del programa si no se indica)."),
        QStringLiteral("archivo"));
}

QString ConfOption::locate(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    const QString confFile = parser.isSet(option)
                                 ? QFileInfo(parser.value(option)).absoluteFilePath()
                                 : ConfIniPath(QCoreApplication::applicationDirPath());
    if (!QFileInfo::exists(PathResolver::resolve(confFile)))
        throw CorvanaError(
            QStringLiteral("No se encuentra el archivo de configuración «%1».").arg(confFile));
    // The documents and the database file lie in the folder above DAT.
    ProgramFolder = QFileInfo(QFileInfo(confFile).absolutePath()).absolutePath() + u'/';
    // Run by the kiosk's user on an installed program, it works on the
    // database the program made in his data folder.
    DataFolder = WritableFolder::forProgram(ProgramFolder);
    return confFile;
}
