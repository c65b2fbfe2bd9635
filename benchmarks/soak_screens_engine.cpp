// The web engine alone, without anything of the program (not a test: run it
// under xvfb-run at the stand's screen size, it prints the heap a page): a
// plain page and view made for each "screen" and freed after the next one
// has loaded, as the program's screens do; or one page used again for every
// screen; or pages made anew with the profile made anew every so many pages;
// or the program's movie player made for each screen, its movie storing 64 kB
// (each movie an origin of its own, emptied when the player goes).
// It tells the engine's own growth from the program's: the heap is the
// program's (the engine's browser side runs in it), small blocks in use.
// Chromium's own switches go in QTWEBENGINE_CHROMIUM_FLAGS, to try them.
// Usage: soak_screens_engine [pages] [new | reuse | renew=N | movies] [sample-every]
#include "PerfTools.h"

#include "movie/MoviePlayer.h"
#include "movie/WebEngine.h"
#include "system/MemoryTuning.h"
#include "system/RenderingMode.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Two documents in turn, like a menu and a section: the same addresses
// again and again, files of one folder as the program's movies.
bool writePages(const QString& folder)
{
    for (const auto& [name, colour, title] :
         {std::tuple{"menu.html", "eef", "Menú"}, std::tuple{"seccion.html", "ccd", "Sección"}}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("<html><head><meta charset='utf-8'></head><body "
                                  "style='background:#%1'><h1>%2</h1></body></html>")
                       .arg(QLatin1String(colour), QString::fromUtf8(title))
                       .toUtf8());
    }
    // The same documents as movies that leave something in their storage.
    for (const char* name : {"menu-movie.html", "seccion-movie.html"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("<html><body><script>localStorage.setItem('k', 'x'.repeat(65536));"
                   "</script></body></html>");
    }
    return true;
}

bool playMovie(MoviePlayer* player, const QString& folder, int number)
{
    QEventLoop loop;
    bool ok = false;
    QObject::connect(player, &MoviePlayer::loaded, &loop, [&](bool finished) {
        ok = finished;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    player->setMovie(folder + (number % 2 ? QStringLiteral("/seccion-movie.html")
                                          : QStringLiteral("/menu-movie.html")));
    loop.exec();
    return ok;
}

bool load(QWebEnginePage* page, const QString& folder, int number)
{
    QEventLoop loop;
    bool ok = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, &loop, [&](bool finished) {
        ok = finished;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    page->load(QUrl::fromLocalFile(
        folder + (number % 2 ? QStringLiteral("/seccion.html") : QStringLiteral("/menu.html"))));
    loop.exec();
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    const int pages = argc > 1 ? std::max(2, atoi(argv[1])) : 400;
    const char* mode = argc > 2 ? argv[2] : "new";
    const int every = argc > 3 ? std::max(1, atoi(argv[3])) : 25;
    const bool reuse = std::strcmp(mode, "reuse") == 0;
    const bool movies = std::strcmp(mode, "movies") == 0;
    const int renew = std::strncmp(mode, "renew=", 6) == 0 ? std::max(1, atoi(mode + 6)) : 0;
    MemoryTuning::setUp();
    RenderingMode::apply(RenderingMode::detect());
    WebEngine::prepareProcess();
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid() || !writePages(folder.path()))
        return 1;
    QWidget window;
    window.resize(1920, 1080);
    window.show();

    auto profile = std::make_unique<QWebEngineProfile>();
    std::unique_ptr<QWebEngineProfile> oldProfile;
    std::unique_ptr<QWebEnginePage> kept;
    std::unique_ptr<QWidget> shown;
    std::vector<std::pair<double, double>> samples;
    for (int done = 0; done <= pages; ++done) {
        if (renew > 0 && done > 0 && done % renew == 0)
            oldProfile = std::exchange(profile, std::make_unique<QWebEngineProfile>());
        auto screen = std::make_unique<QWidget>(&window);
        screen->setGeometry(window.rect());
        bool loaded = false;
        if (movies) {
            auto* player = new MoviePlayer(screen.get(), folder.path());
            player->setGeometry(screen->rect());
            screen->show();
            loaded = playMovie(player, folder.path(), done);
        } else {
            auto* view = new QWebEngineView(screen.get());
            view->setGeometry(screen->rect());
            if (reuse && !kept)
                kept = std::make_unique<QWebEnginePage>(profile.get());
            QWebEnginePage* page = reuse ? kept.get() : new QWebEnginePage(profile.get(), view);
            view->setPage(page);
            screen->show();
            loaded = load(page, folder.path(), done);
        }
        if (!loaded) {
            std::fprintf(stderr, "soak_screens_engine: page %d did not load\n", done);
            return 3;
        }
        shown = std::move(screen);
        oldProfile.reset();
        if (done % every == 0) {
            const qint64 kb = MemoryTuning::heapInUse() / 1024;
            samples.emplace_back(done, double(kb));
            std::printf("%d,%lld\n", done, kb);
            std::fflush(stdout);
        }
    }
    shown.reset();
    kept.reset();
    // The first third settles (start-up, caches); the rest is the growth.
    std::printf("%s: the heap grows %.2f kB a page\n", mode,
                perf::slope(samples, samples.size() / 3));
    return 0;
}
