// Measures how fast the intro shows its introduction (not a test: run it
// under xvfb-run, it prints median figures):
//  a) program start to the intro video's first frame, in a fresh process per
//     run, with the transitions of the sample presentation set to 0 ms;
//  b) GoTo of the intro as a movie screen to the movie's first paint, with the
//     web engine warm (the movie has been shown once before).
// Usage: perf_formentrada [runs-of-a] [runs-of-b]
#include "PerfTools.h"

#include "app/CorvanaApplication.h"
#include "app/HintStyle.h"
#include "app/Principal.h"
#include "core/Globals.h"
#include "data/DmDatos.h"
#include "engine/LumoraEngine.h"
#include "movie/MoviePlayer.h"
#include "movie/WebEngine.h"
#include "screens/EntradaVideoPanel.h"
#include "screens/FormContainer.h"
#include "screens/FormEntrada.h"

#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using perf::median;
using perf::nowNs;

// The sample presentation with its transitions at 0 ms and the intro's media
// element replaced.
bool preparePresentation(const QString& folder, const QString& media)
{
    return perf::copySample(folder, [&media](QString& text) {
        text.replace(QRegularExpression(QStringLiteral("TransicionTiempo=\"\\d+\"")),
                     QStringLiteral("TransicionTiempo=\"0\""));
        text.replace(QRegularExpression(QStringLiteral("<media tipo=\"video\"[^>]*/>")), media);
    });
}

// The program as main() starts it, on the prepared folder; prints the
// milliseconds from the launcher's start time to the video's first frame.
int runStart(int argc, char* argv[], const QString& folder, qint64 t0)
{
    WebEngine::prepareProcess();
    CorvanaApplication app(argc, argv);
    CorvanaApplication::setApplicationName(QStringLiteral("Corvana"));
    CorvanaApplication::setApplicationDisplayName(QStringLiteral("Corvana"));
    CorvanaApplication::setStyle(new HintStyle);
    T_principal principal(folder);
    TdmDatos database;
    dmDatos = &database;
    if (!principal.started())
        return 1;
    qint64 shownNs = 0;
    QObject::connect(principal.contenedor(), &FormContainer::formShown, &app, [&](QWidget* form) {
        if (!qobject_cast<TformEntrada*>(form) || shownNs)
            return;
        shownNs = nowNs();
        auto* video = static_cast<TformEntrada*>(form)->pnlVideo();
        QObject::connect(video, &EntradaVideoPanel::framePainted, &app, [&] {
            const qint64 frameNs = nowNs();
            std::printf("%.1f %.1f\n", (frameNs - t0) / 1e6, (shownNs - t0) / 1e6);
            std::fflush(stdout);
            CorvanaApplication::exit(0);
        });
    });
    QTimer::singleShot(30000, &app, [] { CorvanaApplication::exit(2); });
    const qint64 createdNs = nowNs();
    WebEngine::warmUp();
    const qint64 warmNs = nowNs();
    principal.showFullScreen();
    const int result = CorvanaApplication::exec();
    std::fprintf(stderr, "main window created %.1f ms, web engine warm %.1f ms\n",
                 (createdNs - t0) / 1e6, (warmNs - t0) / 1e6);
    dmDatos = nullptr;
    return result;
}

// Runs the intro as a movie again and again in this process.
int runMovie(int argc, char* argv[], const QString& folder, int runs)
{
    WebEngine::prepareProcess();
    CorvanaApplication app(argc, argv);
    CorvanaApplication::setStyle(new HintStyle);
    T_principal principal(folder);
    if (!principal.started())
        return 1;

    qint64 goToNs = 0;
    qint64 commandNs = 0;
    std::vector<double> paints;
    std::vector<double> commands;
    bool waitingForPaint = false;

    // The movie's render surface paints: after the page's first frame, that
    // is the movie on screen.
    struct PaintWatch : QObject
    {
        std::function<void(QObject*)> onPaint;
        std::function<void(QObject*, QObject*)> onChild;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
                onPaint(watched);
            if (event->type() == QEvent::ChildAdded)
                onChild(watched, static_cast<QChildEvent*>(event)->child());
            return false;
        }
    } watch;
    auto next = [&] {
        goToNs = nowNs();
        commandNs = 0;
        waitingForPaint = false;
        Engine->GoTo(QStringLiteral("ENTRADA"), 0);
    };
    watch.onPaint = [&](QObject* watched) {
        if (!waitingForPaint)
            return;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !qobject_cast<QWebEngineView*>(widget->parentWidget()))
            return;
        waitingForPaint = false;
        const qint64 paintNs = nowNs();
        // The first showing, at start, warms the engine up and is not counted.
        if (goToNs) {
            paints.push_back((paintNs - goToNs) / 1e6);
            commands.push_back((commandNs - goToNs) / 1e6);
        }
        if (int(paints.size()) >= runs) {
            CorvanaApplication::exit(0);
            return;
        }
        // Let the screen settle, then show it again.
        QTimer::singleShot(300, &app, next);
    };
    app.installEventFilter(&watch);
    // A new screen's movie draws before the screen is shown (its transition waits
    // for it), so its commands are followed from the moment it is made: the
    // screen is added to the container, and has its movie once the engine is
    // back in the event loop.
    watch.onChild = [&](QObject* watched, QObject* child) {
        if (watched != principal.contenedor())
            return;
        QTimer::singleShot(0, &app, [&, form = QPointer<QObject>(child)] {
            auto* intro = qobject_cast<TformEntrada*>(form.data());
            if (!intro || !intro->flash())
                return;
            QObject::connect(intro->flash(), &MoviePlayer::fsCommand, &app,
                             [&](const QString& command) {
                                 if (command != QLatin1String("PINTADO"))
                                     return;
                                 commandNs = nowNs();
                                 waitingForPaint = true;
                             });
        });
    };
    QTimer::singleShot(120000, &app, [] { CorvanaApplication::exit(2); });
    WebEngine::warmUp();
    principal.showFullScreen();
    const int result = CorvanaApplication::exec();
    std::printf("b) GoTo of the movie screen to the page's first frame: median %.1f ms\n",
                median(commands));
    std::printf("b) GoTo of the movie screen to the movie's first paint: median %.1f ms "
                "(%zu runs, min %.1f, max %.1f)\n",
                median(paints), paints.size(),
                paints.empty() ? -1.0 : *std::min_element(paints.begin(), paints.end()),
                paints.empty() ? -1.0 : *std::max_element(paints.begin(), paints.end()));
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    const QByteArray folder = qgetenv("CORVANA_PERF_FOLDER");
    if (!folder.isEmpty())
        return runStart(argc, argv, QString::fromLocal8Bit(folder),
                        qgetenv("CORVANA_PERF_T0").toLongLong());

    const int startRuns = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const int movieRuns = argc > 2 ? std::max(1, atoi(argv[2])) : 15;
    QTemporaryDir videoFolder;
    QTemporaryDir movieFolder;
    if (!preparePresentation(videoFolder.path(),
                             QStringLiteral("<media tipo=\"video\" x=\"0\" y=\"0\" ancho=\"1024\" "
                                            "alto=\"768\" archivo=\"intro.webm\"/>")) ||
        !preparePresentation(movieFolder.path(),
                             QStringLiteral("<media tipo=\"flash\" x=\"0\" y=\"0\" ancho=\"1024\" "
                                            "alto=\"768\" archivo=\"medida.html\"/>"))) {
        std::fprintf(stderr, "cannot lay out the presentation from %s\n", CORVANA_DIST_DIR);
        return 1;
    }
    // The sample movie, telling when its first frame is drawn.
    QFile movie(movieFolder.filePath(QStringLiteral("DAT/interfaz/entrada/intro.html")));
    QFile measured(movieFolder.filePath(QStringLiteral("DAT/interfaz/entrada/medida.html")));
    if (!movie.open(QIODevice::ReadOnly) || !measured.open(QIODevice::WriteOnly))
        return 1;
    measured.write(movie.readAll().replace(
        "</body>", "<script>requestAnimationFrame(function () { fscommand(\"PINTADO\", \"\"); "
                   "});</script>\n</body>"));
    measured.close();

    std::vector<double> frames;
    std::vector<double> shown;
    for (int i = 0; i < startRuns; ++i) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANA_PERF_FOLDER"), videoFolder.path());
        const qint64 t0 = nowNs();
        env.insert(QStringLiteral("CORVANA_PERF_T0"), QString::number(t0));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(argv[0]), {});
        child.waitForFinished(60000);
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitCode() != 0 || out.size() != 2) {
            std::fprintf(stderr, "run %d failed (%d)\n", i, child.exitCode());
            continue;
        }
        frames.push_back(out[0].toDouble());
        shown.push_back(out[1].toDouble());
        std::printf("a) run %d: first frame %.1f ms (intro started %.1f ms)\n", i, frames.back(),
                    shown.back());
    }
    std::printf("a) program start to the intro started: median %.1f ms\n", median(shown));
    std::printf("a) program start to the intro video's first frame: median %.1f ms (%zu runs)\n",
                median(frames), frames.size());
    std::fflush(stdout);
    return runMovie(argc, argv, movieFolder.path(), movieRuns);
}
