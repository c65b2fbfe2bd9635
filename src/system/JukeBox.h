#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class IniFile;
class MusicPlayer;

// The background music: plays the files of the music list one after the
// other, for the whole run, and notices the end of a track by polling the
// player. A track that cannot be played is skipped; when no track of the
// list plays, the music stops for the rest of the run.
class TJukeBox final : public QObject
{
    Q_OBJECT

public:
    explicit TJukeBox(QObject* owner = nullptr);
    ~TJukeBox() override;

    const QString& Directory() const { return m_directory; }
    void setDirectory(const QString& folder) { m_directory = folder; }
    // The name of the music list held, or empty.
    QString IniFile() const;
    // Reads the list: the keys of its section "ARCHIVOS", in file order.
    void setIniFile(const QString& fileName);
    const QStringList& MusicFiles() const { return m_musicFiles; }
    MusicPlayer& Media() { return *m_media; }
    bool UseRandom() const { return m_useRandom; }
    void setUseRandom(bool on) { m_useRandom = on; }
    int TrackIndex() const { return m_trackIndex; }

    void Start();
    void PlayCurrent();
    void TimerTick();

    // The poll runs every second; tests make it shorter.
    QTimer& Timer() { return m_timer; }
    // Gives the first track of a random start, from 0 to count - 1.
    using RandomSource = std::function<int(int count)>;
    void setRandomSource(RandomSource source) { m_random = std::move(source); }
    // True once every track of the list has failed in a row.
    bool isSilenced() const { return m_silenced; }

signals:
    void trackStarted(int index, const QString& fileName);
    void trackFailed(int index, const QString& fileName);
    void silenced();

private:
    void advance();
    void trackUnplayable();

    QString m_directory;
    QStringList m_musicFiles;
    std::unique_ptr<::IniFile> m_ini;
    MusicPlayer* m_media = nullptr;
    QTimer m_timer;
    RandomSource m_random;
    int m_trackIndex = 0;
    int m_failuresInRow = 0;
    bool m_useRandom = false;
    bool m_silenced = false;
};
