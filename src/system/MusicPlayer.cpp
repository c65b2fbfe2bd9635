#include "system/MusicPlayer.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "core/PathResolver.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

MusicPlayer::MusicPlayer(QObject* parent)
    : QObject(parent)
{
    createPlayer();
}

// Each player has an output of its own: moving one output to a new player
// would reconfigure the old player's pipeline.
void MusicPlayer::createPlayer()
{
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(new QAudioOutput(m_player));
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& message) {
                if (!m_opened || m_failed)
                    return;
                qCWarning(lcSystem) << "music" << m_fileName << "cannot play:" << message;
                m_failed = true;
                emit modeChanged();
            });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::InvalidMedia && m_opened && !m_failed) {
                    m_failed = true;
                    qCWarning(lcSystem) << "music" << m_fileName << "is not playable";
                }
                emit modeChanged();
            });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MusicPlayer::modeChanged);
}

// A player whose pipeline has failed can take a second to stop, and one
// still loading its track must not be stopped at all: stopping it while
// GStreamer adds its streams can leave both waiting on each other for good.
// Such a player is replaced; one still loading goes, silenced, once loaded.
void MusicPlayer::retirePlayer()
{
    QMediaPlayer* old = m_player;
    old->disconnect(this);
    if (old->mediaStatus() == QMediaPlayer::LoadingMedia) {
        old->audioOutput()->setMuted(true);
        connect(old, &QMediaPlayer::mediaStatusChanged, old,
                [old](QMediaPlayer::MediaStatus status) {
                    if (status != QMediaPlayer::LoadingMedia)
                        old->deleteLater();
                });
    } else {
        old->deleteLater();
    }
    createPlayer();
}

MusicPlayer::~MusicPlayer() = default;

void MusicPlayer::setFileName(const QString& fileName)
{
    m_fileName = fileName;
}

void MusicPlayer::open()
{
    close();
    const QString path = PathResolver::resolve(m_fileName);
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        throw CorvanaError(
            QStringLiteral("No se ha podido abrir el archivo de música \"%1\".").arg(m_fileName));
    m_player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    m_opened = true;
}

void MusicPlayer::play()
{
    if (!m_opened || m_failed)
        return;
    m_started = true;
    m_player->play();
}

void MusicPlayer::close()
{
    if (m_failed || m_player->mediaStatus() == QMediaPlayer::LoadingMedia) {
        retirePlayer();
    } else {
        m_player->stop();
        m_player->setSource(QUrl());
    }
    m_opened = false;
    m_failed = false;
    m_started = false;
}

MusicPlayer::Mode MusicPlayer::mode() const
{
    if (!m_opened)
        return Mode::NotReady;
    if (m_failed)
        return Mode::Stopped;
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        return Mode::Playing;
    case QMediaPlayer::PausedState:
        return Mode::Paused;
    case QMediaPlayer::StoppedState:
        break;
    }
    return m_started ? Mode::Stopped : Mode::Open;
}
