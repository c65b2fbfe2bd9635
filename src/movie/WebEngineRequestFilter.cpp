#include "movie/WebEngineRequestFilter.h"

#include "core/Logging.h"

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
    qCWarning(lcMovie) << "Blocked a movie's request for" << url.toDisplayString();
    emit blocked(url);
}
