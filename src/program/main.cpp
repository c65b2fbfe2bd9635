#include "app/CorvanaApplication.h"
#include "app/HintStyle.h"
#include "app/Principal.h"
#include "controls/DatabaseFileDialog.h"
#include "core/Globals.h"
#include "data/DmDatos.h"
#include "movie/WebEngine.h"
#include "system/MemoryTuning.h"
#include "system/SingleInstance.h"

int main(int argc, char* argv[])
{
    MemoryTuning::setUp();
    WebEngine::prepareProcess();
    CorvanaApplication app(argc, argv);
    CorvanaApplication::setApplicationName(QStringLiteral("Corvana"));
    CorvanaApplication::setApplicationDisplayName(QStringLiteral("Corvana"));
    CorvanaApplication::setStyle(new HintStyle);

    // A second copy brings the first to the front and ends before anything starts.
    SingleInstance instance;
    if (!instance.claim())
        return 0;

    T_principal principal;
    TdmDatos database;
    database.setFileDialog(&AskForDatabaseFile);
    dmDatos = &database;
    QObject::connect(&instance, &SingleInstance::activationRequested, &principal,
                     [&principal] { SingleInstance::bringToFront(&principal); });
    if (principal.started()) {
        WebEngine::warmUp();
        principal.showFullScreen();
    }
    return CorvanaApplication::exec();
}
