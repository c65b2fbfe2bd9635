/*
 * Hosts one movie in a web engine page and keeps it inside its sandbox: URL requests go through a
 * filter, while navigations, new windows, permissions, full screen, dialogs and file choosers are
 * refused, and any refusal with an address is logged and sent out as blocked. The constructor
 * publishes the bridge on a web channel and adds the host script to the main frame at document
 * creation. Each movie gets an origin of its own from openOrigin. Leaving that origin, or retiring
 * the page, first runs the storage sweep. A retired page polls the sweep's flag until it is done
 * or the checks run out, and it waits in g_retiring so that releaseRetired can free it early.
 */
#include "movie/MoviePlayerPage.h"

#include "core/Logging.h"
#include "movie/MoviePlayerBridge.h"
#include "movie/MoviePlayerScript.h"
#include "movie/WebEngine.h"
#include "movie/WebEngineRequestFilter.h"
#include "movie/WebEngineSchemeHandler.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

// Pages emptying what their movie stored, before they are freed.
QSet<MoviePlayerPage*> g_retiring;
// Together these give at most 40 checks with 39 waits of 50 ms between them, so a retired page is
// freed after about two seconds even if the sweep never reports that it is done.
constexpr int SweepChecks = 40;
constexpr int SweepCheckInterval = 50;

} // namespace

MoviePlayerPage::MoviePlayerPage(const WebEngineSandbox& sandbox, QObject* parent)
    : QWebEnginePage(WebEngine::profile(), parent)
    , m_sandbox(sandbox)
    , m_channel(new QWebChannel(this))
    , m_bridge(new MoviePlayerBridge(this))
{
    // The filter is a child of the page, so it lives as long as the page; its blocked signal is
    // passed on as the page's own.
    auto* filter = new WebEngineRequestFilter(m_sandbox, this);
    connect(filter, &WebEngineRequestFilter::blocked, this, &MoviePlayerPage::blocked);
    setUrlRequestInterceptor(filter);

    // The script fills in its host name from the same function, so the object it looks up on the
    // channel is always this bridge.
    m_channel->registerObject(MoviePlayerScript::hostObjectName(), m_bridge);
    setWebChannel(m_channel, QWebEngineScript::MainWorld);

    // fscommand exists before the page's own scripts run, in the movie's own
    // frame only: frames have no way to command the program.
    QWebEngineScript script;
    script.setName(QStringLiteral("corvana-host"));
    script.setSourceCode(MoviePlayerScript::source());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    scripts().insert(script);

    // Resetting here means isLoaded stays false for the whole of a new load, even if the previous
    // load had succeeded.
    connect(this, &QWebEnginePage::loadStarted, this, [this] { m_loaded = false; });
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) { m_loaded = ok; });

    // refuseWindow never accepts the request, so no window is opened; createWindow then returns
    // null as a fallback.
    connect(this, &QWebEnginePage::newWindowRequested, this, &MoviePlayerPage::refuseWindow);
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            &MoviePlayerPage::denyPermission);
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    // Only logged: the page is kept, and its next load starts a new render process.
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [this](RenderProcessTerminationStatus status, int exitCode) {
                qCWarning(lcMovie) << "The movie's render process ended:" << status << exitCode
                                   << url().toDisplayString();
            });
}

MoviePlayerPage::~MoviePlayerPage()
{
    // A retired page freed by deleteLater or by the timeout leaves the set here, so releaseRetired
    // never deletes it a second time.
    g_retiring.remove(this);
    WebEngineSchemeHandler::forgetOrigin(m_sandbox.origin());
}

QString MoviePlayerPage::openOrigin()
{
    // Sweeping and forgetting the previous origin first means a new movie never finds what the
    // last one stored.
    leaveOrigin();
    m_sandbox.setOrigin(WebEngineSchemeHandler::newOrigin(m_sandbox.rootFolder()));
    return m_sandbox.origin();
}

void MoviePlayerPage::leaveOrigin()
{
    // With no origin open there is nothing to sweep or forget, which also makes a second call do
    // nothing.
    if (m_sandbox.origin().isEmpty())
        return;
    // The document goes with the next load; the deletions it starts carry on.
    sweep();
    WebEngineSchemeHandler::forgetOrigin(m_sandbox.origin());
    m_sandbox.setOrigin(QString());
}

bool MoviePlayerPage::sweep()
{
    // The sweep only runs when the document shown is served from this origin's host; otherwise it
    // would clear another document's storage. Returning false tells retire to free the page at
    // once.
    if (m_sandbox.origin().isEmpty() || url().host() != m_sandbox.origin())
        return false;
    // Started without waiting for the result; only awaitSwept watches for its end, through the
    // flag.
    runJavaScript(MoviePlayerScript::storageSweep(), QWebEngineScript::MainWorld);
    return true;
}

void MoviePlayerPage::retire(MoviePlayerPage* page)
{
    // Cutting every connection of the page and its bridge first means a retiring page can no
    // longer signal its former player.
    page->disconnect();
    page->bridge()->disconnect();
    // Reparented so that deleting the former owner does not free the page mid-sweep; the profile,
    // as its parent, frees it at the latest.
    page->setParent(WebEngine::profile());
    if (!page->sweep()) {
        page->deleteLater();
        return;
    }
    g_retiring.insert(page);
    page->awaitSwept(SweepChecks);
}

void MoviePlayerPage::awaitSwept(int triesLeft)
{
    // Freed at once, the page would take the deletions still under way with it.
    QPointer<MoviePlayerPage> alive(this);
    // The flag is read in the main world, where the sweep set it. The QPointer catches a page that
    // releaseRetired or the profile freed while the check was running.
    runJavaScript(QStringLiteral("window.corvanaSwept === true"), QWebEngineScript::MainWorld,
                  [alive, triesLeft](const QVariant& swept) {
                      if (!alive)
                          return;
                      // The last try frees the page whatever the answer: with triesLeft 1 the page
                      // is deleted even if the flag is still false.
                      if (swept.toBool() || triesLeft <= 1) {
                          alive->deleteLater();
                          return;
                      }
                      // The page is the timer's context, so a page freed before the wait ends
                      // drops the timer; the inner check covers the same case.
                      QTimer::singleShot(SweepCheckInterval, alive, [alive, triesLeft] {
                          if (alive)
                              alive->awaitSwept(triesLeft - 1);
                      });
                  });
}

void MoviePlayerPage::releaseRetired()
{
    // Emptying the global before deleting means each destructor removes itself from an empty set,
    // not from the set being walked.
    const QSet<MoviePlayerPage*> pages = std::exchange(g_retiring, {});
    qDeleteAll(pages);
}

bool MoviePlayerPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                              bool isMainFrame)
{
    if (m_sandbox.allowsNavigation(url))
        return true;
    Q_UNUSED(type)
    qCWarning(lcMovie).noquote() << "Blocked a movie's" << (isMainFrame ? "page" : "frame")
                                 << "request for" << url.toDisplayString();
    emit blocked(url);
    return false;
}

QWebEnginePage* MoviePlayerPage::createWindow(WebWindowType type)
{
    // Refused and logged by refuseWindow, which is asked first.
    Q_UNUSED(type)
    return nullptr;
}

void MoviePlayerPage::refuseWindow(QWebEngineNewWindowRequest& request)
{
    qCWarning(lcMovie).noquote() << "Blocked a movie's new window request for"
                                 << request.requestedUrl().toDisplayString();
    emit blocked(request.requestedUrl());
}

void MoviePlayerPage::javaScriptAlert(const QUrl& origin, const QString& message)
{
    qCInfo(lcMovie) << "Movie alert from" << origin.toDisplayString() << ":" << message;
}

// Every confirm is answered false, so the Flash player's getURL prompt never opens a page.
bool MoviePlayerPage::javaScriptConfirm(const QUrl& origin, const QString& message)
{
    // The Flash player asks before it opens a page (getURL); the answer is no.
    static const QString flashOpens = QStringLiteral("The SWF file wants to open the website ");
    if (message.startsWith(flashOpens)) {
        // Whatever follows the fixed prefix is taken as the address the movie asked for.
        const QUrl url(message.mid(flashOpens.size()));
        qCWarning(lcMovie).noquote()
            << "Blocked a movie's page request for" << url.toDisplayString();
        emit blocked(url);
        return false;
    }
    qCInfo(lcMovie) << "Movie confirm from" << origin.toDisplayString() << ":" << message;
    return false;
}

// Returning false acts as cancel: result is left as it was.
bool MoviePlayerPage::javaScriptPrompt(const QUrl& origin, const QString& message,
                                       const QString& defaultValue, QString* result)
{
    Q_UNUSED(defaultValue)
    Q_UNUSED(result)
    qCInfo(lcMovie) << "Movie prompt from" << origin.toDisplayString() << ":" << message;
    return false;
}

void MoviePlayerPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                               const QString& message, int line,
                                               const QString& source)
{
    // The network guard reports what it refused, once per attempt.
    if (message.startsWith(MoviePlayerScript::refusalMarker())) {
        const QString refused = message.mid(MoviePlayerScript::refusalMarker().size());
        // With no bar, indexOf gives -1, so the kind and the target both become the whole text
        // after the marker; for "WebRTC|stun:x" they are "WebRTC" and "stun:x".
        const qsizetype bar = refused.indexOf(QLatin1Char('|'));
        qCWarning(lcMovie).noquote()
            << "Blocked a movie's" << refused.left(bar) << "request for" << refused.mid(bar + 1);
        emit blocked(QUrl(refused.mid(bar + 1)));
        return;
    }
    // The engine's own words on what the Flash player's policy refused: the
    // page has reported it above already.
    const bool policy = message.startsWith(QLatin1String("Refused to ")) &&
                        QUrl(source).path().startsWith(WebEngineSchemeHandler::runtimePath());
    if (level == ErrorMessageLevel && !policy)
        qCWarning(lcMovie).noquote() << source << line << message;
    else
        qCDebug(lcMovie).noquote() << source << line << message;
}

// An empty list means no file was chosen, so the movie can read no local file this way.
QStringList MoviePlayerPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                         const QStringList& acceptedMimeTypes)
{
    Q_UNUSED(mode)
    Q_UNUSED(oldFiles)
    Q_UNUSED(acceptedMimeTypes)
    return {};
}

void MoviePlayerPage::denyPermission(const QUrl& origin, Feature feature)
{
    qCWarning(lcMovie) << "Denied the movie's request for feature" << feature << "from"
                       << origin.toDisplayString();
    setFeaturePermission(origin, feature, PermissionDeniedByUser);
}
