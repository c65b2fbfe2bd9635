/*
 * Wraps a QMediaPlayer that is created when a file is opened and destroyed when it is closed.
 * open() checks the file, then loads it synchronously by running a local event loop until the
 * status leaves loading, an error arrives or the timeout passes. A failed load with a sound output
 * is retried once without one. After loading, an error while sound is attached schedules
 * continueWithoutSound, which rebuilds the player silently at the same position. mode() reduces
 * the failure and seeking flags and the player's state to one MediaMode, and updateMode emits only
 * when that value changes.
 */
#include "movie/MediaPlayer.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "core/PathResolver.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoSink>
#include <QVideoWidget>

#include <utility>

namespace {

QString cannotOpen(const QString& fileName, const QString& reason)
{
    return QStringLiteral("No se puede abrir el archivo multimedia «%1»: %2.")
        .arg(fileName, reason);
}

// NoMedia counts as loading too, so a status read before loading starts still makes
// waitUntilLoaded wait, and open reports it as a timeout.
bool isLoading(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::NoMedia || status == QMediaPlayer::LoadingMedia;
}

} // namespace

MediaPlayer::MediaPlayer(QObject* parent)
    : QObject(parent)
{}

MediaPlayer::~MediaPlayer()
{
    destroy();
}

void MediaPlayer::setFileName(const QString& fileName)
{
    m_fileName = fileName;
}

void MediaPlayer::open()
{
    if (m_fileName.isEmpty())
        throw CorvanaError(
            QStringLiteral("No se ha indicado el archivo multimedia que se debe abrir."));
    // Any previous player goes first, so a file that fails the checks below leaves the player
    // closed rather than on the old file.
    close();
    const QString path = PathResolver::resolve(m_fileName);
    const QFileInfo info(path);
    if (!info.isFile())
        throw CorvanaError(cannotOpen(m_fileName, QStringLiteral("el archivo no existe")));
    if (!info.isReadable())
        throw CorvanaError(cannotOpen(m_fileName, QStringLiteral("no se puede leer el archivo")));
    m_path = info.absoluteFilePath();

    load(true);
    // Only a failure or InvalidMedia triggers the silent retry. A load still pending after the
    // timeout is not retried, and neither is one that had no audio output.
    if ((m_failed || m_player->mediaStatus() == QMediaPlayer::InvalidMedia) && m_audio) {
        // A sound device that fails must not keep the video from playing.
        qCWarning(lcMovie) << "Cannot open media with sound, trying without:" << m_path;
        destroy();
        load(false);
    }
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (m_failed || status == QMediaPlayer::InvalidMedia || isLoading(status)) {
        qCWarning(lcMovie) << "Cannot open media" << m_path << status << m_player->errorString();
        // No error while the status still reads loading means the timer ended the wait. Example:
        // LoadingMedia with m_failed false gives the "does not finish loading" reason;
        // InvalidMedia gives the format reason.
        const bool timedOut = !m_failed && isLoading(status);
        destroy();
        throw CorvanaError(cannotOpen(
            m_fileName, timedOut ? QStringLiteral("el archivo no termina de cargarse")
                                 : QStringLiteral("el formato no es válido o no está admitido")));
    }
    qCDebug(lcMovie) << "Opened media" << m_path << "audio output:" << (m_audio != nullptr);
    updateMode();
}

void MediaPlayer::load(bool withAudio)
{
    create(withAudio);
    // While this is set, onError only marks the failure; it does not schedule
    // continueWithoutSound, because open handles retries itself.
    m_loading = true;
    m_player->setSource(QUrl::fromLocalFile(m_path));
    waitUntilLoaded();
    m_loading = false;
}

void MediaPlayer::continueWithoutSound()
{
    if (!m_player || !m_audio)
        return;
    qCWarning(lcMovie) << "The sound output failed; the media goes on without sound:" << m_path;
    // Both values are read before destroy(), which deletes the player and clears m_wantsToPlay.
    const qint64 position = m_player->position();
    const bool wantsToPlay = m_wantsToPlay;
    destroy();
    load(false);
    // create() cleared m_failed, so it is set again here; mode() then reads Stopped instead of
    // NotReady while the dead player remains.
    if (m_failed || m_player->mediaStatus() == QMediaPlayer::InvalidMedia) {
        m_failed = true;
        updateMode();
        return;
    }
    m_player->setPosition(position);
    m_wantsToPlay = wantsToPlay;
    if (wantsToPlay)
        m_player->play();
    updateMode();
}

void MediaPlayer::create(bool withAudio)
{
    // Every flag starts afresh for each new player. Callers destroy any previous player first;
    // create() replaces the pointers without freeing anything.
    m_failed = false;
    m_seeking = false;
    m_player = new QMediaPlayer(this);
    // Without a sound device the video still plays, silently.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (withAudio && !device.isNull()) {
        m_audio = new QAudioOutput(device, m_player);
        m_player->setAudioOutput(m_audio);
    } else if (withAudio) {
        // The static flag lets the missing-device notice appear once per process, not once per
        // open.
        static bool told = false;
        if (!std::exchange(told, true))
            qCInfo(lcMovie) << "No sound device: media plays without sound";
    }
    // A sink takes precedence over the display widget. With neither one set, the player has no
    // video output.
    if (m_sink) {
        m_player->setVideoSink(m_sink);
    } else if (m_display) {
        m_video = new QVideoWidget(m_display);
        m_video->setAspectRatioMode(Qt::IgnoreAspectRatio);
        m_player->setVideoOutput(m_video.data());
        placeVideo();
        m_video->show();
    }
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaPlayer::updateMode);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaPlayer::updateMode);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &MediaPlayer::onError);
    // The first position report after seek() ends the Seeking mode.
    connect(m_player, &QMediaPlayer::positionChanged, this, [this] {
        if (m_seeking) {
            m_seeking = false;
            updateMode();
        }
    });
}

void MediaPlayer::setVideoSink(QVideoSink* sink)
{
    m_sink = sink;
    if (m_player && sink && m_player->videoSink() != sink)
        m_player->setVideoSink(sink);
}

void MediaPlayer::destroy()
{
    if (m_player) {
        // Disconnecting first keeps the signals fired by stop() below from reaching updateMode or
        // onError while the player is being torn down.
        m_player->disconnect(this);
        m_player->stop();
        m_player->setVideoOutput(nullptr);
        // Later: this may run inside one of the player's own signals.
        m_player->deleteLater();
        m_player = nullptr;
        // The audio output was made as a child of the player, so it goes with the player's
        // deferred deletion.
        m_audio = nullptr;
    }
    // The video widget is a child of the display, so it is deleted explicitly. The QPointer makes
    // this a no-op when the widget is already gone.
    delete m_video.data();
    m_failed = false;
    m_wantsToPlay = false;
    m_seeking = false;
}

void MediaPlayer::waitUntilLoaded()
{
    if (!isLoading(m_player->mediaStatus()) || m_failed)
        return;
    QEventLoop loop;
    connect(m_player, &QMediaPlayer::mediaStatusChanged, &loop,
            [&loop](QMediaPlayer::MediaStatus status) {
                if (!isLoading(status))
                    loop.quit();
            });
    connect(m_player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
    // The loop ends on whichever comes first: a final status, an error, or m_openTimeout
    // milliseconds (10000 unless set).
    QTimer::singleShot(m_openTimeout, &loop, &QEventLoop::quit);
    // User input is held back, but timers and other signals, including this object's own, still
    // run during open().
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void MediaPlayer::play()
{
    requireOpen();
    // An explicit play clears an earlier failure, so mode() reflects the player's real state
    // again.
    m_failed = false;
    m_wantsToPlay = true;
    m_player->play();
    updateMode();
}

void MediaPlayer::pause()
{
    requireOpen();
    m_wantsToPlay = false;
    m_player->pause();
    updateMode();
}

void MediaPlayer::stop()
{
    requireOpen();
    m_wantsToPlay = false;
    m_player->stop();
    updateMode();
}

void MediaPlayer::seek(qint64 position)
{
    requireOpen();
    // The flag is set before setPosition, so a positionChanged emitted during that call already
    // finds it set and clears it.
    m_seeking = true;
    updateMode();
    m_player->setPosition(position);
}

void MediaPlayer::close()
{
    if (!m_player)
        return;
    destroy();
    updateMode();
}

void MediaPlayer::requireOpen() const
{
    if (!m_player)
        throw CorvanaError(
            QStringLiteral("El reproductor multimedia no tiene ningún archivo abierto."));
}

void MediaPlayer::onError()
{
    qCWarning(lcMovie) << "Media error" << m_player->error() << m_player->errorString() << m_path;
    m_failed = true;
    // Once loaded, a failure with a sound output is taken for the sound
    // device's: the media goes on without it, after this signal has returned.
    if (m_audio && !m_loading)
        QTimer::singleShot(0, this, &MediaPlayer::continueWithoutSound);
    updateMode();
}

MediaMode MediaPlayer::mode() const
{
    // The checks run in a fixed precedence: no player, then seeking, then failure, then media
    // status, then playback state. Example: EndOfMedia while still in PlayingState reads Stopped.
    if (!m_player)
        return MediaMode::NotReady;
    if (m_seeking)
        return MediaMode::Seeking;
    if (m_failed)
        return MediaMode::Stopped;
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::InvalidMedia:
        return MediaMode::NotReady;
    case QMediaPlayer::EndOfMedia:
        return MediaMode::Stopped;
    default:
        break;
    }
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        return MediaMode::Playing;
    case QMediaPlayer::PausedState:
        return MediaMode::Paused;
    case QMediaPlayer::StoppedState:
        break;
    }
    return MediaMode::Stopped;
}

void MediaPlayer::updateMode()
{
    const MediaMode now = mode();
    // Repeated signals from the player that leave the derived mode unchanged emit nothing.
    if (now == m_mode)
        return;
    m_mode = now;
    emit modeChanged(now);
}

qint64 MediaPlayer::position() const
{
    return m_player ? m_player->position() : 0;
}

QString MediaPlayer::probe(const QString& fileName)
{
    // This temporary player has no display or sink, so no video widget is made. Its destructor
    // frees the player on every return path.
    MediaPlayer player;
    player.setFileName(fileName);
    try {
        player.open();
    } catch (const CorvanaError& error) {
        return error.message();
    }
    // Some files open and still hold no frame that can be shown.
    if (!player.hasVideo())
        return QStringLiteral("No se puede mostrar la imagen del vídeo «%1»: su formato de "
                              "vídeo no está admitido.")
            .arg(fileName);
    return {};
}

bool MediaPlayer::hasVideo() const
{
    return m_player && m_player->hasVideo();
}

qint64 MediaPlayer::duration() const
{
    return m_player ? m_player->duration() : 0;
}

void MediaPlayer::setDisplay(QWidget* display)
{
    m_display = display;
    if (m_player) {
        // Takes effect at the next open.
        qCDebug(lcMovie) << "Media display changed while a file is open";
    }
}

void MediaPlayer::setDisplayRect(const QRect& rect)
{
    m_displayRect = rect;
    placeVideo();
}

void MediaPlayer::placeVideo()
{
    if (!m_video || !m_display)
        return;
    // An invalid (for example, default) rectangle means the video fills the whole display.
    m_video->setGeometry(m_displayRect.isValid() ? m_displayRect : m_display->rect());
}
