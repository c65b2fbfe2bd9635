#include "movie/MoviePlayer.h"

#include "core/FlashRuntime.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "core/PerfMarks.h"
#include "movie/FlashPagePool.h"
#include "movie/MoviePlayerBridge.h"
#include "movie/MoviePlayerPage.h"
#include "movie/WebEngine.h"
#include "movie/WebEngineSchemeHandler.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>

namespace {

constexpr int DrawnToScreen = 50;

QUrl blankUrl()
{
    return QUrl(QStringLiteral("about:blank"));
}

} // namespace

MoviePlayer::MoviePlayer(QWidget* parent, const QString& rootFolder)
    : QWidget(parent)
    , m_view(new QWebEngineView(this))
{
    const QString root = rootFolder.isEmpty() ? QCoreApplication::applicationDirPath() : rootFolder;
    // Owned by the player: the view frees only pages that are its own children.
    m_page = new MoviePlayerPage(WebEngineSandbox(root), this);
    connectPage(m_page);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_view->hide();
    m_view->installEventFilter(this);
    // The surface that receives the mouse is made by the view, now or later.
    for (QObject* child : m_view->children())
        watchInput(child);
}

void MoviePlayer::connectPage(MoviePlayerPage* page)
{
    // Only the page being shown speaks for the movie.
    connect(page->bridge(), &MoviePlayerBridge::called, this,
            [this, page](const QString& command, const QString& args) {
                if (page == currentPage())
                    receive(command, args);
            });
    connect(page, &MoviePlayerPage::blocked, this, [this, page](const QUrl& url) {
        if (page == currentPage())
            emit blocked(url);
    });
    connect(page->bridge(), &MoviePlayerBridge::pageDrawn, this, [this, page] {
        if (page != currentPage() || !m_playing || m_ready)
            return;
        // The frame reaches the surface with its next paint, or shortly in any case.
        m_awaitingPaint = true;
        QTimer::singleShot(DrawnToScreen, this, [this, load = m_loads] {
            if (load == m_loads)
                setReady();
        });
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) {
        if (page != currentPage() || !m_playing)
            return;
        if (!ok) {
            qCWarning(lcMovie) << "Movie failed to load:" << m_movie;
            setReady();
        }
        emit loaded(ok);
    });
}

MoviePlayerPage* MoviePlayer::currentPage() const
{
    return m_flashPage ? m_flashPage : m_page;
}

void MoviePlayer::showPage(MoviePlayerPage* page)
{
    if (m_flashPage && m_flashPage != page) {
        m_flashPage->disconnect(this);
        m_flashPage->bridge()->disconnect(this);
        m_view->setPage(m_page);
        MoviePlayerPage::retire(m_flashPage);
        m_flashPage = nullptr;
    }
    if (page != m_page) {
        m_flashPage = page;
        page->setParent(this);
        m_view->setPage(page);
    }
}

MoviePlayer::~MoviePlayer()
{
    // What the movies stored goes with the screen.
    if (m_flashPage)
        MoviePlayerPage::retire(m_flashPage);
    MoviePlayerPage::retire(m_page);
}

void MoviePlayer::setMovie(const QString& fileName)
{
    m_movie = fileName;
    play();
}

void MoviePlayer::setContextMenuEnabled(bool enabled)
{
    m_contextMenu = enabled;
    m_view->setContextMenuPolicy(enabled ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}

void MoviePlayer::play()
{
    m_commands.clear();
    if (m_movie.isEmpty()) {
        unload();
        return;
    }
    const QString path = PathResolver::resolve(m_movie);
    if (!QFileInfo(path).isFile()) {
        qCWarning(lcMovie) << "Movie file not found:" << m_movie;
        unload();
        return;
    }
    const QString file = QFileInfo(path).absoluteFilePath();
    if (!m_page->sandbox().containsPath(file)) {
        qCWarning(lcMovie) << "Movie outside the program's folder, not loaded:" << m_movie;
        unload();
        emit blocked(QUrl::fromLocalFile(file));
        return;
    }
    m_playing = true;
    ++m_loads;
    m_ready = false;
    m_awaitingPaint = false;
    m_view->setGeometry(rect());
    m_view->show();
    if (isFlashMovie(path)) {
        playFlash(file);
    } else {
        // Through the program's own scheme, like Flash movies: one wall for both.
        showPage(m_page);
        m_page->load(WebEngineSchemeHandler::urlFor(m_page->openOrigin(), file));
    }
}

void MoviePlayer::playFlash(const QString& file)
{
    m_page->leaveOrigin();
    if (m_page->url() != blankUrl())
        m_page->load(blankUrl());
    if (!FlashRuntime::isInstalled())
        qCWarning(lcMovie) << "Ruffle, the Flash player, is missing from" << FlashRuntime::folder();
    // A page made ahead has Ruffle ready and only loads the movie; the next
    // one is made once this movie is on screen.
    if (MoviePlayerPage* ready = FlashPagePool::take(rootFolder())) {
        showPage(ready);
        connectPage(ready);
        const QString address = WebEngineSchemeHandler::urlFor(ready->sandbox().origin(), file)
                                    .path(QUrl::FullyEncoded);
        const QString script = QStringLiteral("corvanaPlay(\"%1\")").arg(address);
        // A page still on its way takes the movie once it is there.
        if (ready->isLoaded())
            ready->runJavaScript(script);
        else
            connect(
                ready, &QWebEnginePage::loadFinished, ready,
                [ready, script](bool ok) {
                    if (ok)
                        ready->runJavaScript(script);
                },
                Qt::SingleShotConnection);
        emit loaded(true);
    } else {
        auto* page = new MoviePlayerPage(m_page->sandbox(), this);
        connectPage(page);
        showPage(page);
        page->load(WebEngineSchemeHandler::flashPageFor(page->openOrigin(), file));
    }
    connect(
        this, &MoviePlayer::ready, this, [this] { FlashPagePool::prepare(rootFolder()); },
        Qt::SingleShotConnection);
}

void MoviePlayer::stop()
{
    unload();
}

void MoviePlayer::unload()
{
    setReady();
    m_playing = false;
    m_commands.clear();
    m_view->hide();
    showPage(m_page);
    m_page->leaveOrigin();
    if (m_page->url() != blankUrl())
        m_page->load(blankUrl());
}

QString MoviePlayer::rootFolder() const
{
    return m_page->sandbox().rootFolder();
}

void MoviePlayer::receive(const QString& command, const QString& args)
{
    // Only the movie being played commands the program; a late call from a
    // movie that was stopped is dropped.
    const MoviePlayerPage* page = currentPage();
    if (!m_playing || page->url() == blankUrl() || !page->sandbox().allowsNavigation(page->url()))
        return;
    // A flood, or a text of megabytes, is dropped before it is queued.
    if (!m_gate.admit(command, args))
        return;
    m_commands.emplace_back(command, args);
    // Handled from the event loop, outside the web channel's own code, so a
    // handler may even free this player.
    if (!m_drainPending) {
        m_drainPending = true;
        QMetaObject::invokeMethod(this, &MoviePlayer::drain, Qt::QueuedConnection);
    }
}

void MoviePlayer::drain()
{
    m_drainPending = false;
    // A handler may run a modal loop in which more calls arrive: they wait
    // for it, so commands are always handled one after another, in order.
    if (m_dispatching)
        return;
    m_dispatching = true;
    QPointer<MoviePlayer> alive(this);
    while (alive && !m_commands.empty()) {
        const auto [command, args] = m_commands.front();
        m_commands.pop_front();
        emit fsCommand(command, args);
    }
    if (alive)
        m_dispatching = false;
}

bool MoviePlayer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == m_view)
            watchInput(static_cast<QChildEvent*>(event)->child());
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_pressed = true;
        break;
    case QEvent::MouseButtonRelease:
        if (m_pressed && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_pressed = false;
            // After the event has reached the movie; the handler may free us.
            QTimer::singleShot(0, this, &MoviePlayer::clicked);
        }
        break;
    case QEvent::Paint:
        // The surface paints once the page has drawn: the frame is on it after
        // this event, so the news waits for the event loop.
        if (m_awaitingPaint && watched != m_view) {
            m_awaitingPaint = false;
            QTimer::singleShot(0, this, [this, load = m_loads] {
                if (load == m_loads)
                    setReady();
            });
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void MoviePlayer::setReady()
{
    m_awaitingPaint = false;
    if (m_ready || !m_playing) {
        m_ready = true;
        return;
    }
    m_ready = true;
    PerfMarks::mark("first-paint", QFileInfo(m_movie).fileName());
    emit ready();
}

void MoviePlayer::watchInput(QObject* child)
{
    if (child->isWidgetType())
        child->installEventFilter(this);
}

void MoviePlayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}

bool MoviePlayer::isFlashMovie(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".swf"), Qt::CaseInsensitive);
}

MovieRuntimeVersion MoviePlayer::runtimeVersion()
{
    return {FlashRuntime::majorVersion, FlashRuntime::minorVersion};
}

bool MoviePlayer::isRuntimeAvailable()
{
    return WebEngine::isAvailable() && FlashRuntime::isInstalled();
}
