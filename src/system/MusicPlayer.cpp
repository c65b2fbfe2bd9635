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
    , m_output(new QAudioOutput(this))
{
    createPlayer();
}

// A player whose pipeline has failed can take a second to stop, so it is
// replaced rather than reused.
void MusicPlayer::createPlayer()
{
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(m_output);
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

void MusicPlayer::discardPlayer()
{
    m_player->disconnect(this);
    m_player->setAudioOutput(nullptr);
    m_player->deleteLater();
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
    if (m_failed) {
        discardPlayer();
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
