#include "data/DmDatos.h"
#include "platform/SingleInstance.h"
#include "platform/WebEngine.h"
#include "shell/CorvanaApplication.h"
#include "shell/Globals.h"
#include "shell/HintStyle.h"
#include "shell/Principal.h"

int main(int argc, char* argv[])
{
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
    dmDatos = &database;
    QObject::connect(&instance, &SingleInstance::activationRequested, &principal,
                     [&principal] { SingleInstance::bringToFront(&principal); });
    if (principal.started()) {
        WebEngine::warmUp();
        principal.showFullScreen();
    }
    return CorvanaApplication::exec();
}
