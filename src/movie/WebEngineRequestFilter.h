#pragma once

#include "movie/WebEngineSandbox.h"

#include <QWebEngineUrlRequestInterceptor>

// Blocks every request of a movie page that leaves its own folder: the files
// of another folder the program serves (the profile's WebEngineNetworkFilter
// has refused everything else before).
class WebEngineRequestFilter final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    // The sandbox is the page's own, which changes with each movie.
    WebEngineRequestFilter(const WebEngineSandbox& sandbox, QObject* parent);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

signals:
    void blocked(const QUrl& url);

private:
    const WebEngineSandbox& m_sandbox;
};
