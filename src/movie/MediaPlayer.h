#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;
class QVideoWidget;
class QWidget;

// The player's current mode. Open is a drive whose door is open: a file
// never reports it.
enum class MediaMode
{
    NotReady,
    Stopped,
    Playing,
    Seeking,
    Paused,
    Open,
};

// Plays a video or sound file into a display widget. Open, play, stop and
// close work on the file name; a file that cannot be opened throws
// CorvanaError. The end of the media reads as stopped.
class MediaPlayer final : public QObject
{
    Q_OBJECT

public:
    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& fileName);

    // Opens the file; throws CorvanaError when it cannot. Waits until the
    // file has loaded, running the event loop without user input meanwhile.
    void open();
    // Plays from the current position; throws CorvanaError when not open.
    void play();
    void pause();
    // Stops and goes back to the start.
    void stop();
    // Moves to a position, in milliseconds; the mode is Seeking until it is reached.
    void seek(qint64 position);
    void close();
    // Opens the file as open does and closes it again: empty when it can be
    // played with its picture, the reason otherwise.
    static QString probe(const QString& fileName);

    bool isOpen() const { return m_player != nullptr; }
    MediaMode mode() const;
    qint64 position() const;
    qint64 duration() const;
    bool hasAudioOutput() const { return m_audio != nullptr; }
    // True when the open file has a picture that the media layer can show.
    bool hasVideo() const;

    // The widget the video is shown in, and the rectangle within it.
    QWidget* display() const { return m_display; }
    void setDisplay(QWidget* display);
    QRect displayRect() const { return m_displayRect; }
    void setDisplayRect(const QRect& rect);

    // Frames go to this sink instead of a video widget of the layer's own,
    // for a display that paints them itself under other widgets.
    void setVideoSink(QVideoSink* sink);

    // How long open waits for the file to load, in milliseconds.
    void setOpenTimeout(int milliseconds) { m_openTimeout = milliseconds; }

signals:
    void modeChanged(MediaMode mode);

private:
    void load(bool withAudio);
    void continueWithoutSound();
    void create(bool withAudio);
    void destroy();
    void placeVideo();
    void waitUntilLoaded();
    void onError();
    void updateMode();
    void requireOpen() const;

    QString m_fileName;
    QString m_path;
    QPointer<QWidget> m_display;
    QRect m_displayRect;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QPointer<QVideoWidget> m_video;
    QPointer<QVideoSink> m_sink;
    MediaMode m_mode = MediaMode::NotReady;
    bool m_failed = false;
    bool m_seeking = false;
    bool m_loading = false;
    bool m_wantsToPlay = false;
    qint64 m_seekTarget = 0;
    int m_openTimeout = 10000;
};
