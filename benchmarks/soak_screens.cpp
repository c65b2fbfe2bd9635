// A day at the stand, shortened (not a test: run it under xvfb-run at the
// stand's screen size, it prints a memory curve): the sample presentation,
// started as the program starts, goes from its main menu into a section and
// back, over and over, through the movies' own buttons (the main menu's
// "register at the end" switch and section card, the section's "back"), with
// every transition at a few milliseconds. Every so many screen changes it
// prints the proportional set size (PSS) of the program and of its web engine
// processes, the number of those processes and the objects the main window
// holds, then the growth over the last changes.
// Usage: soak_screens [changes] [sample-every]
#include "PerfTools.h"

#include "app/CorvanaApplication.h"
#include "app/HintStyle.h"
#include "app/Principal.h"
#include "core/Globals.h"
#include "movie/MoviePlayer.h"
#include "movie/WebEngine.h"
#include "screens/FormContainer.h"
#include "screens/FormMenu.h"
#include "system/MemoryTuning.h"
#include "system/RenderingMode.h"

#include "support/SilentSoundServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kTransitionMs = 20;
constexpr int kScreenTimeoutMs = 30000;

// The laid-out sample with short transitions.
bool preparePresentation(const QString& folder)
{
    return perf::copySample(folder, [](QString& text) {
        text.replace(QRegularExpression(QStringLiteral("TransicionTiempo=\"\\d+\"")),
                     QStringLiteral("TransicionTiempo=\"%1\"").arg(kTransitionMs));
    });
}

struct Memory
{
    qint64 programKb = 0;
    qint64 engineKb = 0;
    int engineProcesses = 0;
};

qint64 pssKb(const QString& pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const auto match = QRegularExpression(QStringLiteral("\\nPss:\\s+(\\d+)"))
                           .match(QString::fromLatin1(file.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// PSS of this process and of its web engine processes.
Memory measure()
{
    QHash<QString, QString> parent;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!entry.at(0).isDigit() || !stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        parent.insert(
            entry,
            text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).section(QLatin1Char(' '), 1, 1));
    }
    const QString self = QString::number(QCoreApplication::applicationPid());
    Memory memory;
    memory.programKb = pssKb(self);
    for (auto it = parent.constBegin(); it != parent.constEnd(); ++it) {
        for (QString p = it.value(); !p.isEmpty() && p != QLatin1String("0"); p = parent.value(p)) {
            if (p == self && QFileInfo(QStringLiteral("/proc/%1/exe").arg(it.key()))
                                 .symLinkTarget()
                                 .endsWith(QLatin1String("QtWebEngineProcess"))) {
                memory.engineKb += pssKb(it.key());
                ++memory.engineProcesses;
                break;
            }
        }
    }
    return memory;
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer wait;
    wait.start();
    while (!done()) {
        if (wait.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void click(TformMenu* menu, const QString& script)
{
    if (auto* view = menu->flashMenu()->findChild<QWebEngineView*>())
        view->page()->runJavaScript(script);
}

int run(int argc, char* argv[], int changes, int every)
{
    QTemporaryDir dir;
    if (!preparePresentation(dir.path()))
        return 1;
    // The music plays for real, into a silent sink.
    SilentSoundServer sound;
    if (!sound.start())
        return 1;
    MemoryTuning::setUp();
    RenderingMode::apply(RenderingMode::detect());
    WebEngine::prepareProcess();
    CorvanaApplication app(argc, argv);
    CorvanaApplication::setStyle(new HintStyle);
    // A screen comes in without waiting for its movie to draw: the soak then
    // waits for it itself, and the run takes minutes, not hours.
    FormContainer::setMovieWaitLimit(0);
    T_principal principal(dir.path());
    if (!principal.started())
        return 1;
    QPointer<QWidget> shown;
    int shownCount = 0;
    QObject::connect(principal.contenedor(), &FormContainer::formShown, &app, [&](QWidget* form) {
        shown = form;
        ++shownCount;
    });
    WebEngine::warmUp();
    principal.showFullScreen();

    // The intro's video ends and the main menu comes.
    if (!waitFor([&] { return qobject_cast<TformMenu*>(shown.data()); }, 60000)) {
        std::fprintf(stderr, "soak_screens: no main menu\n");
        return 2;
    }
    std::printf("changes,seconds,total_kB,program_kB,engine_kB,engine_processes,objects\n");
    std::vector<qint64> totals;
    QElapsedTimer clock;
    clock.start();
    for (int change = 0; change <= changes; ++change) {
        auto* menu = qobject_cast<TformMenu*>(shown.data());
        if (!menu || !waitFor([menu] { return menu->flashMenu()->isReady(); }, kScreenTimeoutMs)) {
            std::fprintf(stderr, "soak_screens: the movie of change %d did not show\n", change);
            return 3;
        }
        if (change % every == 0) {
            const Memory m = measure();
            totals.push_back(m.programKb + m.engineKb);
            std::printf("%d,%.0f,%lld,%lld,%lld,%d,%lld\n", change, clock.elapsed() / 1000.0,
                        m.programKb + m.engineKb, m.programKb, m.engineKb, m.engineProcesses,
                        static_cast<long long>(principal.findChildren<QObject*>().size()));
            std::fflush(stdout);
        }
        if (change == changes)
            break;
        const int before = shownCount;
        if (CurrentMenu == QLatin1String("MENU"))
            click(menu, QStringLiteral("var s = document.getElementById('despues');"
                                       "if (!s.checked) s.click();"
                                       "document.querySelector('.tarjeta[data-valor=\"%1\"]')"
                                       ".click();")
                            .arg(change / 2 % 3 + 1));
        else
            click(menu, QStringLiteral("document.querySelector('.volver').click()"));
        if (!waitFor([&] { return shownCount > before; }, kScreenTimeoutMs)) {
            std::fprintf(stderr, "soak_screens: change %d did not come\n", change + 1);
            return 3;
        }
    }
    // The first fifth settles (caches fill); the rest is what a day adds.
    const size_t from = totals.size() / 5;
    if (totals.size() > from + 1)
        std::printf("growth over the last %d changes: %.2f%% (%lld kB to %lld kB)\n",
                    changes - int(from) * every,
                    100.0 * double(totals.back() - totals[from]) / double(totals[from]),
                    totals[from], totals.back());
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const int changes = argc > 1 ? std::max(2, atoi(argv[1])) : 5000;
    const int every = argc > 2 ? std::max(1, atoi(argv[2])) : 100;
    return run(argc, argv, changes, every);
}
