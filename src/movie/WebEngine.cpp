#include "movie/WebEngine.h"

#include "core/Logging.h"
#include "movie/FlashPagePool.h"
#include "movie/WebEngineSchemeHandler.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

QPointer<QWebEngineProfile> g_profile;
QPointer<QWebEnginePage> g_warmUpPage;

void releaseEngine()
{
    FlashPagePool::clear();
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
    s->setAttribute(S::LocalContentCanAccessRemoteUrls, false);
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
    WebEngineSchemeHandler::registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void WebEngine::applySandboxRule()
{
    // Chromium's sandbox stays on, except for root, where it cannot run.
#ifdef Q_OS_UNIX
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

QWebEngineProfile* WebEngine::profile()
{
    if (!g_profile) {
        // The engine starts with the first profile: a program that did not
        // prepare the process still gets the sandbox rule.
        applySandboxRule();
        WebEngineSchemeHandler::registerScheme();
        // No storage name: nothing of a run is kept on disk.
        g_profile = new QWebEngineProfile();
        g_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        g_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        g_profile->setSpellCheckEnabled(false);
        configure(g_profile->settings());
        g_profile->installUrlSchemeHandler(WebEngineSchemeHandler::schemeName(),
                                           new WebEngineSchemeHandler(g_profile));
        qAddPostRoutine(releaseEngine);
        qCInfo(lcMovie) << "Web engine started, Chromium" << qWebEngineChromiumVersion();
    }
    return g_profile;
}

void WebEngine::warmUp()
{
    if (g_warmUpPage)
        return;
    g_warmUpPage = new QWebEnginePage(profile());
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
