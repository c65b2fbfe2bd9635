#include "app/CorvanaApplication.h"
#include "app/HintStyle.h"
#include "app/Principal.h"
#include "check/PresentationChecker.h"
#include "controls/DatabaseFileDialog.h"
#include "controls/MessageBoxes.h"
#include "core/Globals.h"
#include "data/DmDatos.h"
#include "movie/MediaPlayer.h"
#include "movie/WebEngine.h"
#include "system/IdleRenewal.h"
#include "system/MemoryTuning.h"
#include "system/RenderingMode.h"
#include "system/SingleInstance.h"

#include <QApplication>
#include <QTextStream>

#include <cstring>

namespace {

static_assert(SingleInstance::kExitAlreadyRunning != T_principal::kExitAnswered &&
                  SingleInstance::kExitAlreadyRunning != MessageBoxes::kStartFailed &&
                  IdleRenewal::kExitRenew != T_principal::kExitAnswered &&
                  IdleRenewal::kExitRenew != MessageBoxes::kStartFailed &&
                  IdleRenewal::kExitRenew != SingleInstance::kExitAlreadyRunning,
              "the kiosk session tells the program's ends apart by their status");

// "corvana --check [FOLDER]": reads the presentation as the program would and
// prints what will not work. 0 when it would run, 1 when something will fail.
int runCheck(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // no window is ever shown
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--check"));
    const QString folder = at + 1 < args.size() ? args[at + 1] : QApplication::applicationDirPath();
    PresentationChecker checker(folder);
    checker.setMediaProbe(&MediaPlayer::probe);
    const QList<CheckProblem> problems = checker.run();
    QTextStream out(stdout);
    for (const CheckProblem& problem : problems)
        out << PresentationChecker::format(problem) << '\n';
    out << PresentationChecker::summary(problems) << '\n';
    return PresentationChecker::hasErrors(problems) ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--check") == 0)
            return runCheck(argc, argv);
    MemoryTuning::setUp();
    RenderingMode::apply(RenderingMode::detect());
    WebEngine::prepareProcess();
    CorvanaApplication app(argc, argv);
    CorvanaApplication::setApplicationName(QStringLiteral("Corvana"));
    CorvanaApplication::setApplicationDisplayName(QStringLiteral("Corvana"));
    CorvanaApplication::setStyle(new HintStyle);

    // A second copy brings the first to the front and ends before anything starts.
    SingleInstance instance;
    if (!instance.claim())
        return SingleInstance::kExitAlreadyRunning;

    T_principal principal;
    TdmDatos database;
    database.setFileDialog(&AskForDatabaseFile);
    dmDatos = &database;
    QObject::connect(&instance, &SingleInstance::activationRequested, &principal,
                     [&principal] { SingleInstance::bringToFront(&principal); });
    // Under the kiosk session the program starts anew while no one is there,
    // once the web engine has kept enough of the day's pages.
    if (const auto bound = IdleRenewal::boundFromArguments(CorvanaApplication::arguments())) {
        principal.renewWhenIdle(*bound);
        QObject::connect(&principal, &T_principal::renewalDue, &app,
                         [] { MessageBoxes::terminateApplication(IdleRenewal::kExitRenew); });
    }
    // The kiosk session says so: nothing outside the program opens there.
    principal.setKioskSession(CorvanaApplication::arguments().contains(QStringLiteral("--kiosk")));
    if (principal.started()) {
        WebEngine::warmUp();
        principal.showFullScreen();
    }
    return CorvanaApplication::exec();
}
