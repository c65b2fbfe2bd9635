#include "movie/WebEngineRequestFilter.h"

#include "core/Logging.h"
#include "movie/WebEngineNetworkFilter.h"

WebEngineRequestFilter::WebEngineRequestFilter(const WebEngineSandbox& sandbox, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_sandbox(sandbox)
{}

void WebEngineRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    if (m_sandbox.allowsResource(url))
        return;
    info.block(true);
    qCWarning(lcMovie).noquote() << "Blocked a movie's"
                                 << WebEngineNetworkFilter::kindOf(info.resourceType())
                                 << "request for" << url.toDisplayString();
    emit blocked(url);
}
