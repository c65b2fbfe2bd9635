#include "movie/WebEngine.h"

#include "core/Logging.h"
#include "movie/FlashPagePool.h"
#include "movie/MoviePlayerPage.h"
#include "movie/MoviePlayerScript.h"
#include "movie/WebEngineNetworkFilter.h"
#include "movie/WebEngineProxyTrap.h"
#include "movie/WebEngineSchemeHandler.h"
#include "system/ProcessUser.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace {

QPointer<QWebEngineProfile> g_profile;
QPointer<QWebEnginePage> g_warmUpPage;

// What no request filter sees is switched off before the engine starts:
// WebRTC sends no UDP (STUN to any host) and WebTransport (QUIC to any host)
// does not exist; what WebRTC still sends over TCP goes to the proxy trap.
constexpr char NetworkFlags[] = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp "
                                "--disable-blink-features=WebTransport";

void appendEngineFlags(const QByteArray& more)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const QByteArray& flag : more.split(' ')) {
        if (flag.isEmpty() || flags.contains(flag))
            continue;
        if (!flags.isEmpty())
            flags += ' ';
        flags += flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

// Every frame of every page, before its own scripts run, loses what the
// flags leave of WebRTC and WebTransport.
QWebEngineScript networkGuard()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("corvana-network-guard"));
    script.setSourceCode(MoviePlayerScript::networkGuard());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

void releaseEngine()
{
    FlashPagePool::clear();
    MoviePlayerPage::releaseRetired();
    delete g_warmUpPage.data();
    delete g_profile.data();
}

void configure(QWebEngineSettings* s)
{
    using S = QWebEngineSettings;
    s->setAttribute(S::JavascriptEnabled, true);
    // Allowed only so that the page's createWindow can log and refuse it.
    s->setAttribute(S::JavascriptCanOpenWindows, true);
    s->setAttribute(S::JavascriptCanAccessClipboard, false);
    s->setAttribute(S::JavascriptCanPaste, false);
    // Movies are local content of the program's scheme: their requests for
    // remote addresses go on to the profile's filter, which refuses and logs each.
    s->setAttribute(S::LocalContentCanAccessRemoteUrls, true);
    s->setAttribute(S::LocalContentCanAccessFileUrls, true);
    s->setAttribute(S::AllowRunningInsecureContent, false);
    s->setAttribute(S::HyperlinkAuditingEnabled, false);
    s->setAttribute(S::DnsPrefetchEnabled, false);
    s->setAttribute(S::WebRTCPublicInterfacesOnly, true);
    s->setAttribute(S::ErrorPageEnabled, false);
    s->setAttribute(S::PluginsEnabled, false);
    s->setAttribute(S::PdfViewerEnabled, false);
    s->setAttribute(S::FullScreenSupportEnabled, false);
    s->setAttribute(S::ScreenCaptureEnabled, false);
    s->setAttribute(S::NavigateOnDropEnabled, false);
    s->setAttribute(S::AutoLoadIconsForPage, false);
    s->setAttribute(S::TouchIconsEnabled, false);
    s->setAttribute(S::ShowScrollBars, false);
    // A movie plays its sound and video at once, like the movies it replaces.
    s->setAttribute(S::PlaybackRequiresUserGesture, false);
}

} // namespace

void WebEngine::prepareProcess()
{
    applySandboxRule();
    appendEngineFlags(NetworkFlags);
    WebEngineSchemeHandler::registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void WebEngine::applySandboxRule()
{
    // Chromium's sandbox stays on, except for root, where it cannot run.
    if (ProcessUser::isSuperuser() && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

QWebEngineProfile* WebEngine::profile()
{
    if (!g_profile) {
        // The engine starts with the first profile: a program that did not
        // prepare the process still gets the sandbox rule.
        applySandboxRule();
        appendEngineFlags(NetworkFlags);
        appendEngineFlags((new WebEngineProxyTrap(QCoreApplication::instance()))->engineFlags());
        WebEngineSchemeHandler::registerScheme();
        // No storage name: nothing of a run is kept on disk.
        g_profile = new QWebEngineProfile();
        applyProfileSettings(g_profile);
        g_profile->installUrlSchemeHandler(WebEngineSchemeHandler::schemeName(),
                                           new WebEngineSchemeHandler(g_profile));
        // One wall for every page, frame and worker of the run.
        g_profile->setUrlRequestInterceptor(new WebEngineNetworkFilter(g_profile));
        g_profile->scripts()->insert(networkGuard());
        qAddPostRoutine(releaseEngine);
        qCInfo(lcMovie) << "Web engine started, Chromium" << qWebEngineChromiumVersion();
    }
    return g_profile;
}

void WebEngine::applyProfileSettings(QWebEngineProfile* profile)
{
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    configure(profile->settings());
}

void WebEngine::warmUp()
{
    if (g_warmUpPage)
        return;
    g_warmUpPage = new QWebEnginePage(profile());
    // Loaded, the engine is up; kept, the page would hold a renderer process
    // of its own for the whole run.
    QObject::connect(g_warmUpPage, &QWebEnginePage::loadFinished, g_warmUpPage,
                     &QObject::deleteLater);
    g_warmUpPage->load(QUrl(QStringLiteral("about:blank")));
}

QVersionNumber WebEngine::chromiumVersion()
{
    return QVersionNumber::fromString(QLatin1String(qWebEngineChromiumVersion()));
}

bool WebEngine::isAvailable()
{
    if (chromiumVersion().isNull())
        return false;
    QString helper = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (helper.isEmpty())
        helper = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                 QStringLiteral("/QtWebEngineProcess");
    return QFileInfo(helper).isExecutable();
}
