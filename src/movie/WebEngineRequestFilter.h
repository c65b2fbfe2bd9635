#pragma once

#include "movie/WebEngineSandbox.h"

#include <QWebEngineUrlRequestInterceptor>

// Blocks every request of a movie page that leaves the sandbox: network
// addresses and files outside the root folder.
class WebEngineRequestFilter final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    WebEngineRequestFilter(const WebEngineSandbox& sandbox, QObject* parent);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

signals:
    void blocked(const QUrl& url);

private:
    WebEngineSandbox m_sandbox;
};
