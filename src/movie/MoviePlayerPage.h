#pragma once

#include "movie/WebEngineSandbox.h"

#include <QWebEnginePage>

class MoviePlayerBridge;
class QWebChannel;
class QWebEngineNewWindowRequest;

// A movie page: the host script, the web channel and the sandbox rules. Each
// movie it loads has an origin of its own (openOrigin); what a movie stored
// is emptied when the page leaves it.
class MoviePlayerPage final : public QWebEnginePage
{
    Q_OBJECT

public:
    MoviePlayerPage(const WebEngineSandbox& sandbox, QObject* parent);
    ~MoviePlayerPage() override;

    // Leaves the current origin and opens a new one for the next movie;
    // returns its host.
    QString openOrigin();
    // Empties what the movie shown stored, and ends its origin.
    void leaveOrigin();
    // Takes the page from its owner: what its movie stored is emptied, then
    // the page is freed.
    static void retire(MoviePlayerPage* page);
    // Frees the pages still being emptied (before the engine's profile goes).
    static void releaseRetired();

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
    // Whether the document shown belongs to the page's origin, and runs the sweep there.
    bool sweep();
    void awaitSwept(int triesLeft);

    WebEngineSandbox m_sandbox;
    QWebChannel* m_channel;
    MoviePlayerBridge* m_bridge;
    bool m_loaded = false;
};
