#pragma once

#include "movie/MovieCommandGate.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <deque>
#include <utility>

class MoviePlayerPage;
class QWebEngineView;

// The Flash player's version: the one Ruffle plays as.
struct MovieRuntimeVersion
{
    int major = 0;
    int minor = 0;
};

// Plays a movie: a Flash movie (.swf, played by Ruffle on a page of ours) or
// a local HTML5 page of the presentation. Setting a movie file loads it and it
// plays at once; the movie commands the program through its FSCommands (or
// fscommand(command, args) in a page), which arrive here as fsCommand.
class MoviePlayer final : public QWidget
{
    Q_OBJECT

public:
    // Movies may only load files inside rootFolder; empty means the program's folder.
    explicit MoviePlayer(QWidget* parent = nullptr, const QString& rootFolder = QString());
    ~MoviePlayer() override;

    const QString& movie() const { return m_movie; }
    // Loads the movie and plays it. The name may be written the Windows way.
    void setMovie(const QString& fileName);

    bool isContextMenuEnabled() const { return m_contextMenu; }
    void setContextMenuEnabled(bool enabled);

    // Plays the movie from its start.
    void play();
    // Unloads the movie; the movie file name stays.
    void stop();
    bool isPlaying() const { return m_playing; }
    // False from loading a movie until its page has loaded and drawn a frame
    // (or failed to load); the player draws only while it is visible.
    bool isReady() const { return m_ready; }

    QString rootFolder() const;

    // A Flash movie (.swf, any letter case), played by Ruffle; any other
    // movie is an HTML5 page.
    static bool isFlashMovie(const QString& fileName);

    static MovieRuntimeVersion runtimeVersion();
    // The web engine and Ruffle's files are there.
    static bool isRuntimeAvailable();

    // The bounds on the movie's commands, for this player's whole life.
    MovieCommandGate& commandGate() { return m_gate; }

signals:
    // A click anywhere on the movie.
    void clicked();
    // A call of fscommand by the movie, with its texts as given.
    void fsCommand(const QString& command, const QString& args);
    // The movie tried to leave the sandbox (empty url: a new window).
    void blocked(const QUrl& url);
    // The movie page finished loading.
    void loaded(bool ok);
    // The movie has drawn its first frame, or could not be loaded.
    void ready();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void connectPage(MoviePlayerPage* page);
    MoviePlayerPage* currentPage() const;
    // Shows page in the view; a Flash page that was shown goes.
    void showPage(MoviePlayerPage* page);
    void playFlash(const QString& path);
    void unload();
    void receive(const QString& command, const QString& args);
    void drain();
    void watchInput(QObject* child);
    void setReady();

    QWebEngineView* m_view;
    // The page of HTML movies; a Flash movie has a page of its own.
    MoviePlayerPage* m_page;
    MoviePlayerPage* m_flashPage = nullptr;
    QString m_movie;
    bool m_playing = false;
    bool m_contextMenu = true;
    bool m_pressed = false;
    bool m_dispatching = false;
    bool m_drainPending = false;
    bool m_ready = true;
    bool m_awaitingPaint = false;
    int m_loads = 0;
    std::deque<std::pair<QString, QString>> m_commands;
    MovieCommandGate m_gate;
};
