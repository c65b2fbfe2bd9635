#pragma once

#include <QWebEngineUrlRequestInterceptor>

// The profile's request filter, the wall around every movie: pages, frames and
// workers of any origin (data: and blob: included) reach only the program's
// own scheme. Every other request is refused and logged once.
class WebEngineNetworkFilter final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    explicit WebEngineNetworkFilter(QObject* parent);

    // Whether a request may go out: the program's own scheme for a folder it
    // serves, the page's own data, and the empty page.
    static bool allows(const QUrl& url);
    // What a request is for, in the log's words ("fetch", "web socket", ...).
    static QString kindOf(QWebEngineUrlRequestInfo::ResourceType type);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
