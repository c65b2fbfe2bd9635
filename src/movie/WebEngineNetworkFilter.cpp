#include "movie/WebEngineNetworkFilter.h"

#include "core/Logging.h"
#include "movie/WebEngineSchemeHandler.h"

WebEngineNetworkFilter::WebEngineNetworkFilter(QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
{}

bool WebEngineNetworkFilter::allows(const QUrl& url)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String(WebEngineSchemeHandler::schemeName()))
        return !WebEngineSchemeHandler::rootOf(url).isEmpty();
    // Made by the page itself from its own data: no file and no network.
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return true;
    return scheme == QLatin1String("about") &&
           (url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc"));
}

QString WebEngineNetworkFilter::kindOf(QWebEngineUrlRequestInfo::ResourceType type)
{
    using I = QWebEngineUrlRequestInfo;
    switch (type) {
    case I::ResourceTypeMainFrame:
    case I::ResourceTypeNavigationPreloadMainFrame:
        return QStringLiteral("page");
    case I::ResourceTypeSubFrame:
    case I::ResourceTypeNavigationPreloadSubFrame:
        return QStringLiteral("frame");
    case I::ResourceTypeStylesheet:
        return QStringLiteral("style sheet");
    case I::ResourceTypeScript:
        return QStringLiteral("script");
    case I::ResourceTypeImage:
    case I::ResourceTypeFavicon:
        return QStringLiteral("image");
    case I::ResourceTypeFontResource:
        return QStringLiteral("font");
    case I::ResourceTypeMedia:
        return QStringLiteral("media");
    case I::ResourceTypeWorker:
        return QStringLiteral("worker");
    case I::ResourceTypeSharedWorker:
        return QStringLiteral("shared worker");
    case I::ResourceTypeServiceWorker:
        return QStringLiteral("service worker");
    case I::ResourceTypePrefetch:
        return QStringLiteral("prefetch");
    case I::ResourceTypeXhr:
        return QStringLiteral("fetch");
    case I::ResourceTypePing:
        return QStringLiteral("ping");
    case I::ResourceTypeCspReport:
        return QStringLiteral("report");
    case I::ResourceTypeWebSocket:
        return QStringLiteral("web socket");
    case I::ResourceTypeObject:
    case I::ResourceTypePluginResource:
        return QStringLiteral("plug-in");
    default:
        return QStringLiteral("resource");
    }
}

void WebEngineNetworkFilter::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    if (allows(url))
        return;
    info.block(true);
    qCWarning(lcMovie).noquote() << "Blocked a movie's" << kindOf(info.resourceType())
                                 << "request for" << url.toDisplayString();
}
