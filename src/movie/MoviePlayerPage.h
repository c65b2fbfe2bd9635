#pragma once

#include "movie/WebEngineSandbox.h"

#include <QWebEnginePage>

class MoviePlayerBridge;
class QWebChannel;
class QWebEngineNewWindowRequest;

// A movie page: the host script, the web channel and the sandbox rules.
class MoviePlayerPage final : public QWebEnginePage
{
    Q_OBJECT

public:
    MoviePlayerPage(const WebEngineSandbox& sandbox, QObject* parent);

    MoviePlayerBridge* bridge() const { return m_bridge; }
    const WebEngineSandbox& sandbox() const { return m_sandbox; }
    // The last load has finished well, and no other has begun.
    bool isLoaded() const { return m_loaded; }

signals:
    void blocked(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& origin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    void denyPermission(const QUrl& origin, Feature feature);
    void refuseWindow(QWebEngineNewWindowRequest& request);

    WebEngineSandbox m_sandbox;
    QWebChannel* m_channel;
    MoviePlayerBridge* m_bridge;
    bool m_loaded = false;
};
