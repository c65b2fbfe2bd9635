// The floor of Corvana's speed and memory: a bare QWebEngineView, with the
// program's Chromium switches and its off-the-record profile settings, showing
// pages one after another in one view (not a test: compare_reference runs it
// beside the program). Its time 0 is CORVANA_PERF_T0 (nanoseconds on the
// system clock, set by whoever starts it), else its own start.
// It prints one JSON line: the start to the first page's first paint, each
// later page's change (load asked) to its first paint, and the PSS and private
// dirty memory of itself and its helper processes at rest on the second page.
// Usage: reference_view [--dwell MS] [--settle MS] PAGE.html...
//
// "First paint" is decided as the program's movie player decides it: the
// page's second animation frame after its load, then the next paint of the
// view's surface (or 50 ms later, whichever comes first).
#include "PerfTools.h"

#include "movie/WebEngine.h"
#include "system/MemoryTuning.h"
#include "system/RenderingMode.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cstdio>
#include <functional>

namespace {

constexpr char DrawnMessage[] = "reference-view-drawn";
// As the program's player: the frame reaches the surface with its next paint,
// or shortly in any case.
constexpr int DrawnToScreen = 50;

// The page tells when its first frame is drawn, as the program's pages do.
QWebEngineScript drawnScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("reference-drawn"));
    script.setSourceCode(QStringLiteral(R"JS(
        window.addEventListener("load", function () {
            requestAnimationFrame(function () {
                requestAnimationFrame(function () { console.log("%1"); });
            });
        });)JS")
                             .arg(QLatin1String(DrawnMessage)));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

class ReferencePage final : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    std::function<void()> onDrawn;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override
    {
        if (message == QLatin1String(DrawnMessage) && onDrawn)
            onDrawn();
    }
};

// The first paint of the view's surface once the page has drawn.
class PaintWatch final : public QObject
{
public:
    std::function<void()> onPaint;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && onPaint)
            onPaint();
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    const qint64 startNs = perf::nowNs();
    // The program's process set-up, the same calls in the same order.
    MemoryTuning::setUp();
    RenderingMode::apply(RenderingMode::detect());
    WebEngine::prepareProcess();
    QApplication app(argc, argv);

    int dwellMs = 2000;
    int settleMs = 5000;
    QStringList pages;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dwell") && i + 1 < args.size())
            dwellMs = args[++i].toInt();
        else if (args[i] == QLatin1String("--settle") && i + 1 < args.size())
            settleMs = args[++i].toInt();
        else
            pages << QFileInfo(args[i]).absoluteFilePath();
    }
    if (pages.size() < 2) {
        std::fprintf(stderr, "usage: reference_view [--dwell MS] [--settle MS] FIRST.html "
                             "SECOND.html [MORE.html...]\n");
        return 2;
    }
    const QByteArray t0Text = qgetenv("CORVANA_PERF_T0");
    const qint64 t0 = t0Text.isEmpty() ? startNs : t0Text.toLongLong();

    // Off the record, as the program's profile.
    QWebEngineProfile profile;
    WebEngine::applyProfileSettings(&profile);
    profile.scripts()->insert(drawnScript());
    QWebEngineView view;
    auto* page = new ReferencePage(&profile, &view);
    view.setPage(page);

    PaintWatch watch;
    for (QObject* child : view.children())
        child->installEventFilter(&watch);
    struct Child : QObject
    {
        PaintWatch* watch = nullptr;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::ChildAdded)
                static_cast<QChildEvent*>(event)->child()->installEventFilter(watch);
            return false;
        }
    } children;
    children.watch = &watch;
    view.installEventFilter(&children);

    int index = 0;
    int load = 0;
    qint64 askedNs = t0;
    bool awaitingPaint = false;
    double startMs = -1;
    QJsonArray changes;
    perf::TreeMemory memory;

    std::function<void()> next;
    auto painted = [&](int whichLoad) {
        if (whichLoad != load || index >= pages.size())
            return;
        awaitingPaint = false;
        const double ms = (perf::nowNs() - askedNs) / 1e6;
        if (index == 0)
            startMs = ms;
        else
            changes.append(QJsonObject{{QStringLiteral("page"), QFileInfo(pages[index]).fileName()},
                                       {QStringLiteral("ms"), ms}});
        ++load; // later news of this load are not counted
        if (index == 1) {
            // At rest on the second page (the menu): its memory, then on.
            QTimer::singleShot(settleMs, &app, [&] {
                memory = perf::treeMemory(QApplication::applicationPid());
                QTimer::singleShot(0, &app, next);
            });
        } else {
            QTimer::singleShot(dwellMs, &app, next);
        }
    };
    page->onDrawn = [&] {
        if (awaitingPaint)
            return;
        awaitingPaint = true;
        QTimer::singleShot(DrawnToScreen, &app, [&, whichLoad = load] { painted(whichLoad); });
    };
    watch.onPaint = [&] {
        if (!awaitingPaint)
            return;
        awaitingPaint = false;
        // The frame is on the surface after this event.
        QTimer::singleShot(0, &app, [&, whichLoad = load] { painted(whichLoad); });
    };
    next = [&] {
        if (++index >= pages.size()) {
            QApplication::exit(0);
            return;
        }
        askedNs = perf::nowNs();
        view.load(QUrl::fromLocalFile(pages[index]));
    };

    QTimer::singleShot(60000, &app, [] { QApplication::exit(3); });
    view.showFullScreen();
    view.load(QUrl::fromLocalFile(pages[0]));
    const int result = QApplication::exec();
    const QJsonObject report{{QStringLiteral("program"), QStringLiteral("reference_view")},
                             {QStringLiteral("start_ms"), startMs},
                             {QStringLiteral("changes"), changes},
                             {QStringLiteral("pss_kib"), memory.pssKiB},
                             {QStringLiteral("private_dirty_kib"), memory.privateDirtyKiB},
                             {QStringLiteral("processes"), memory.processes},
                             {QStringLiteral("timed_out"), result == 3}};
    std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return result;
}
