// A day at the stand, shortened (not a test: run it under xvfb-run at the
// stand's screen size, it prints a memory curve): the sample presentation,
// started as the program starts, goes from its main menu into a section and
// back, over and over, through the movies' own buttons (the main menu's
// "register at the end" switch and section card, the section's "back"), with
// every transition at a few milliseconds. Each change waits for the new
// screen's formShown and its movie's ready, nothing else. Every so many
// changes it prints the proportional set size (PSS) and the private dirty
// memory of the program and of its web engine processes, the number of those
// processes, the live objects of the screen thread (all, and web pages), the
// widgets and the heap (in use and held). At the end: the classes with more
// live objects than at the start, how long a change takes (the click to the
// new movie drawn), the processor time a change costs and the growth over
// the last changes.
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

#include "support/ObjectCensus.h"
#include "support/SilentSoundServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int kTransitionMs = 20;
constexpr int kScreenTimeoutMs = 30000;
constexpr int kIntroTimeoutMs = 60000;

// The laid-out sample with short transitions.
bool preparePresentation(const QString& folder)
{
    return perf::copySample(folder, [](QString& text) {
        text.replace(QRegularExpression(QStringLiteral("TransicionTiempo=\"\\d+\"")),
                     QStringLiteral("TransicionTiempo=\"%1\"").arg(kTransitionMs));
    });
}

// PSS counts a share of the libraries that other programs of the machine
// map too (web engine tests, say) and moves with them; so do the clean
// private pages, library pages no one else maps at the moment. The dirty
// private pages (heap, stacks, written data) are the process's own: a leak
// shows there.
struct Size
{
    qint64 pssKb = 0;
    qint64 privateDirtyKb = 0;
};

struct Memory
{
    qint64 programKb = 0;
    qint64 engineKb = 0;
    qint64 programDirtyKb = 0;
    qint64 engineDirtyKb = 0;
    int engineProcesses = 0;
    // Processor time so far, user and system, in clock ticks.
    qint64 programTicks = 0;
    qint64 engineTicks = 0;
};

Size sizeOf(const QString& pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(file.readAll());
    const auto field = [&text](const char* name) {
        const auto match =
            QRegularExpression(QStringLiteral("\\n%1:\\s+(\\d+)").arg(QLatin1String(name)))
                .match(text);
        return match.hasMatch() ? match.captured(1).toLongLong() : 0;
    };
    return {field("Pss"), field("Private_Dirty")};
}

// PSS and private dirty memory of this process and of its web engine processes.
Memory measure()
{
    QHash<QString, QString> parent;
    QHash<QString, qint64> ticks;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!entry.at(0).isDigit() || !stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        // The fields after the command's name, from the state on.
        const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2)
                                       .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 13)
            continue;
        parent.insert(entry, fields.at(1));
        ticks.insert(entry, fields.at(11).toLongLong() + fields.at(12).toLongLong());
    }
    const QString self = QString::number(QCoreApplication::applicationPid());
    Memory memory;
    const Size program = sizeOf(self);
    memory.programKb = program.pssKb;
    memory.programDirtyKb = program.privateDirtyKb;
    memory.programTicks = ticks.value(self);
    for (auto it = parent.constBegin(); it != parent.constEnd(); ++it) {
        for (QString p = it.value(); !p.isEmpty() && p != QLatin1String("0"); p = parent.value(p)) {
            if (p == self && QFileInfo(QStringLiteral("/proc/%1/exe").arg(it.key()))
                                 .symLinkTarget()
                                 .endsWith(QLatin1String("QtWebEngineProcess"))) {
                const Size engine = sizeOf(it.key());
                memory.engineKb += engine.pssKb;
                memory.engineDirtyKb += engine.privateDirtyKb;
                memory.engineTicks += ticks.value(it.key());
                ++memory.engineProcesses;
                break;
            }
        }
    }
    return memory;
}

// glibc's heap: bytes in use against bytes held.
struct Heap
{
    qint64 inUseKb = 0;
    qint64 heldKb = 0;
};

Heap heap()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return {qint64(info.uordblks + info.hblkhd) / 1024, qint64(info.arena + info.hblkhd) / 1024};
#else
    return {};
#endif
}

// Runs the event loop until done() holds, checking it again on each signal of
// the sender; false when ms pass first (the soak then reports a fault).
template <typename Sender, typename Signal>
bool waitUntil(const std::function<bool()>& done, Sender* sender, Signal signal, int ms)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    limit.start(ms);
    loop.exec();
    return done();
}

void click(TformMenu* menu, const QString& script)
{
    if (auto* view = menu->flashMenu()->findChild<QWebEngineView*>())
        view->page()->runJavaScript(script);
}

int countOf(const QHash<QByteArray, int>& census, std::initializer_list<const char*> classes)
{
    int count = 0;
    for (const char* name : classes)
        count += census.value(name);
    return count;
}

// The growth from the end of the first fifth, and its rate over those changes.
void printGrowth(const char* what, const std::vector<qint64>& samples, int changes, int every)
{
    const size_t from = samples.size() / 5;
    if (samples.size() <= from + 1)
        return;
    std::vector<std::pair<double, double>> points;
    for (size_t i = 0; i < samples.size(); ++i)
        points.emplace_back(std::min(int(i) * every, changes), double(samples[i]));
    std::printf("%s growth over the last %d changes: %.2f%% (%lld kB to %lld kB), %.2f kB a "
                "change\n",
                what, changes - int(from) * every,
                100.0 * double(samples.back() - samples[from]) / double(samples[from]),
                samples[from], samples.back(), perf::slope(points, from));
}

// The classes that have more live objects at the end than at the start.
void printClassGrowth(const QHash<QByteArray, int>& first, const QHash<QByteArray, int>& last)
{
    for (auto it = last.constBegin(); it != last.constEnd(); ++it)
        if (it.value() > first.value(it.key()))
            std::printf("more live %s: %d -> %d\n", it.key().constData(), first.value(it.key()),
                        it.value());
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
    ObjectCensus::install();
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
    FormContainer* container = principal.contenedor();
    QObject::connect(container, &FormContainer::formShown, &app, [&](QWidget* form) {
        shown = form;
        ++shownCount;
    });
    WebEngine::warmUp();
    principal.showFullScreen();

    // The intro's video ends and the main menu comes.
    if (!waitUntil([&] { return qobject_cast<TformMenu*>(shown.data()) != nullptr; }, container,
                   &FormContainer::formShown, kIntroTimeoutMs)) {
        std::fprintf(stderr, "soak_screens: no main menu\n");
        return 2;
    }
    std::printf("changes,seconds,total_kB,program_kB,engine_kB,private_dirty_kB,"
                "program_private_dirty_kB,engine_private_dirty_kB,engine_processes,objects,web_"
                "pages,widgets,heap_in_use_kB,"
                "heap_held_kB\n");
    std::vector<qint64> totals;
    std::vector<qint64> privates;
    std::vector<qint64> heaps;
    std::vector<double> changeMs;
    Memory first;
    Memory last;
    QHash<QByteArray, int> firstCensus;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer change;
    for (int done = 0; done <= changes; ++done) {
        // A change ends when the new screen is in and its movie has drawn.
        auto* menu = qobject_cast<TformMenu*>(shown.data());
        MoviePlayer* movie = menu ? menu->flashMenu() : nullptr;
        if (!movie || !waitUntil([movie] { return movie->isReady(); }, movie, &MoviePlayer::ready,
                                 kScreenTimeoutMs)) {
            std::fprintf(stderr, "soak_screens: the movie of change %d did not show\n", done);
            return 3;
        }
        if (done > 0)
            changeMs.push_back(change.nsecsElapsed() / 1e6);
        if (done % every == 0 || done == changes) {
            const Memory m = measure();
            const Heap held = heap();
            const QHash<QByteArray, int> census = ObjectCensus::byClass();
            if (done == 0) {
                firstCensus = census;
                first = m;
            }
            last = m;
            totals.push_back(m.programKb + m.engineKb);
            privates.push_back(m.programDirtyKb + m.engineDirtyKb);
            heaps.push_back(held.inUseKb);
            std::printf("%d,%.0f,%lld,%lld,%lld,%lld,%lld,%lld,%d,%lld,%d,%lld,%lld,%lld\n", done,
                        clock.elapsed() / 1000.0, m.programKb + m.engineKb, m.programKb, m.engineKb,
                        m.programDirtyKb + m.engineDirtyKb, m.programDirtyKb, m.engineDirtyKb,
                        m.engineProcesses, static_cast<long long>(ObjectCensus::liveCount()),
                        countOf(census, {"QWebEnginePage", "MoviePlayerPage"}),
                        static_cast<long long>(QApplication::allWidgets().size()), held.inUseKb,
                        held.heldKb);
            std::fflush(stdout);
            if (done == changes)
                printClassGrowth(firstCensus, census);
        }
        if (done == changes)
            break;
        const int before = shownCount;
        change.start();
        if (CurrentMenu == QLatin1String("MENU"))
            click(menu, QStringLiteral("var s = document.getElementById('despues');"
                                       "if (!s.checked) s.click();"
                                       "document.querySelector('.tarjeta[data-valor=\"%1\"]')"
                                       ".click();")
                            .arg(done / 2 % 3 + 1));
        else
            click(menu, QStringLiteral("document.querySelector('.volver').click()"));
        if (!waitUntil([&] { return shownCount > before; }, container, &FormContainer::formShown,
                       kScreenTimeoutMs)) {
            std::fprintf(stderr, "soak_screens: change %d did not come\n", done + 1);
            return 3;
        }
    }
    std::sort(changeMs.begin(), changeMs.end());
    if (!changeMs.empty())
        std::printf("a change, click to drawn movie: median %.0f ms, 95th percentile %.0f ms, "
                    "longest %.0f ms\n",
                    changeMs[changeMs.size() / 2], changeMs[changeMs.size() * 95 / 100],
                    changeMs.back());
    const double tickMs = 1000.0 / double(sysconf(_SC_CLK_TCK));
    if (changes > 0)
        std::printf("processor time a change: program %.0f ms, web engine %.0f ms\n",
                    double(last.programTicks - first.programTicks) * tickMs / changes,
                    double(last.engineTicks - first.engineTicks) * tickMs / changes);
    // The first fifth settles (caches fill); the rest is what a day adds.
    printGrowth("PSS", totals, changes, every);
    printGrowth("private dirty memory", privates, changes, every);
    printGrowth("heap in use", heaps, changes, every);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const int changes = argc > 1 ? std::max(2, atoi(argv[1])) : 5000;
    const int every = argc > 2 ? std::max(1, atoi(argv[2])) : 100;
    return run(argc, argv, changes, every);
}
