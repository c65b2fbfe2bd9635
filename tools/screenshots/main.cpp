// Photographs every screen of the sample presentation for the README: run
// under Xvfb by scripts/make-screenshots.
#include "PresentationCopy.h"
#include "ScreenCamera.h"
#include "ScreenTour.h"
#include "TourFailure.h"
#include "TourLogging.h"

#include "app/CorvanaApplication.h"
#include "app/HintStyle.h"
#include "app/Principal.h"
#include "controls/ErrorBox.h"
#include "controls/MessageBoxes.h"
#include "core/Globals.h"
#include "data/DmDatos.h"
#include "movie/WebEngine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

namespace {

// A tour that hangs (a dialog nobody answers) must still end.
constexpr int kWatchdogMs = 240000;

} // namespace

int main(int argc, char* argv[])
{
    WebEngine::prepareProcess();
    CorvanaApplication app(argc, argv);
    CorvanaApplication::setApplicationName(QStringLiteral("Corvana"));
    CorvanaApplication::setApplicationDisplayName(QStringLiteral("Corvana"));
    CorvanaApplication::setStyle(new HintStyle);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Photographs every screen of the sample presentation."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("dist"), QStringLiteral("The laid-out program."));
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("Folder of the PNGs."));
    parser.process(app);
    // Exactly two arguments are needed; showHelp prints the usage and exits with code 2.
    if (parser.positionalArguments().size() != 2)
        parser.showHelp(2);
    const QString dist = parser.positionalArguments().at(0);
    const QDir output(parser.positionalArguments().at(1));

    // The watchdog fires from the event loop, which the tour's waits keep running; _Exit then ends
    // the process at once with code 3, skipping destructors.
    QTimer::singleShot(kWatchdogMs, [] {
        qCCritical(lcTour) << "the tour did not end in time";
        std::_Exit(3);
    });

    QStringList errors;
    // Errors the program would show in boxes are collected instead, so no box blocks the tour and
    // any of them fails the run at the end.
    ErrorBox::setHook([&errors](const QString& text) { errors.append(text); });
    MessageBoxes::setAnswerHook([&errors](MessageBoxes::Kind kind, const QString& text) {
        // An OK/Cancel question does not count as an error; every other kind of box does.
        if (kind != MessageBoxes::Kind::AskOkCancel)
            errors.append(text);
        return false; // the display is left as it is
    });
    MessageBoxes::setTerminateHook([](int) { qCWarning(lcTour) << "the program asked to end"; });

    // The folder and the copy inside it are removed when main returns.
    QTemporaryDir programFolder;
    try {
        CopyPresentation(dist, programFolder.path());
        output.mkpath(QStringLiteral("."));
    } catch (const TourFailure& failure) {
        qCCritical(lcTour) << failure.what();
        return 1;
    }

    // As the program entry makes them, in the same order.
    T_principal principal(programFolder.path());
    TdmDatos database;
    // Every file the database asks for is answered with an empty name.
    database.setFileDialog([](const QString&, const QString&) { return QString(); });
    dmDatos = &database;
    if (!principal.started()) {
        qCCritical(lcTour) << "the program did not start:" << errors;
        return 1;
    }
    WebEngine::warmUp();
    principal.showFullScreen();

    ScreenCamera camera(output);
    int status = 0;
    try {
        // app.exec() is never called: the tour's own waits process the events.
        ScreenTour(principal, camera).run();
    } catch (const TourFailure& failure) {
        qCCritical(lcTour) << failure.what();
        status = 1;
    }
    for (const QString& error : std::as_const(errors))
        qCCritical(lcTour) << "error shown during the tour:" << error;
    // Errors shown during the tour fail the run even when every photograph was taken.
    if (!errors.isEmpty())
        status = 1;
    // Cleared while database still exists, so the global never points at a destroyed object.
    dmDatos = nullptr;
    return status;
}
