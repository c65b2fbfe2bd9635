#pragma once

#include <QObject>
#include <QString>

class QMediaPlayer;

// Plays one music file at a time. Without an audio device the music is
// silent but keeps its timing, so a track still ends.
class MusicPlayer final : public QObject
{
    Q_OBJECT

public:
    // Stopped also when a track has reached its end or could not be played.
    enum class Mode
    {
        NotReady,
        Open,
        Playing,
        Paused,
        Stopped
    };

    explicit MusicPlayer(QObject* parent = nullptr);
    ~MusicPlayer() override;

    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& fileName);

    // Throws CorvanaError when the file cannot be opened.
    void open();
    void play();
    void close();

    Mode mode() const;
    // True when the open file turned out not to be playable.
    bool failed() const { return m_failed; }

signals:
    void modeChanged();

private:
    void createPlayer();
    void retirePlayer();

    QMediaPlayer* m_player = nullptr;
    QString m_fileName;
    bool m_opened = false;
    bool m_failed = false;
    bool m_started = false;
};
