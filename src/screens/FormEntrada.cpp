#include "screens/FormEntrada.h"

#include "controls/EffectsPanel.h"
#include "controls/ErrorBox.h"
#include "controls/GlimButton.h"
#include "core/CorvanaError.h"
#include "core/GlimUtils.h"
#include "core/Globals.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "engine/LumoraEngine.h"
#include "movie/MediaPlayer.h"
#include "movie/MoviePlayer.h"
#include "screens/EntradaVideoPanel.h"

#include <QPointer>

namespace {

const QString kScreen = QStringLiteral("interfaz/entrada");
const QString kFondo = QStringLiteral("interfaz/entrada/fondo");
const QString kBoton = QStringLiteral("interfaz/entrada/boton_saltar");
const QString kMedia = QStringLiteral("interfaz/entrada/media");
// How long a playing video may go without a picture.
constexpr qint64 kFirstPictureMs = 1500;

bool hasEnded(MediaMode mode)
{
    return mode == MediaMode::Stopped || mode == MediaMode::Paused;
}

} // namespace

TformEntrada::TformEntrada(MessageDialog& dlgMensaje, Visit& visit, QWidget* parent)
    : ScreenForm(dlgMensaje, parent)
    , m_pnlVideo(new EntradaVideoPanel(fondo()))
    , m_media(new MediaPlayer(this))
    , m_btnSaltar(new TGlimButton(fondo()))
    , m_commands([](MovieCommand command,
                    const QString& args) { return Engine->RunCommand(command, args); },
                 &visit)
{
    setObjectName(QStringLiteral("formEntrada"));
    m_pnlVideo->setObjectName(QStringLiteral("pnlVideo"));
    m_pnlVideo->hide();
    // Without a place in the settings the video fills the screen area.
    m_pnlVideo->setGeometry(fondo()->rect());
    connect(m_pnlVideo, &EntradaVideoPanel::clicked, this,
            [this] { ErrorBox::guard([this] { BTNsALTARClick(); }); });
    m_media->setObjectName(QStringLiteral("media"));
    connect(m_media, &MediaPlayer::modeChanged, this, &TformEntrada::attachVideo);

    // Created after the video panel, so it lies above the video.
    m_btnSaltar->setObjectName(QStringLiteral("BTNsALTAR"));
    m_btnSaltar->hide();
    m_btnSaltar->setGeometry(894, 718, 110, 36);
    m_btnSaltar->setOptions(m_btnSaltar->options() | TGlimButtonOption::boIconOnly);
    m_btnSaltar->setUnselectedFontColor(Qt::white);
    m_btnSaltar->setFontColor(Qt::yellow);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    m_btnSaltar->setFont(font);
    m_btnSaltar->setSoundMouseIn(true);
    m_btnSaltar->setSoundMouseInResource(QStringLiteral("TICK1"));
    m_btnSaltar->setSoundClick(true);
    m_btnSaltar->setSoundClickResource(QStringLiteral("TICK2"));
    connect(m_btnSaltar, &TGlimButton::OnClick, this,
            [this] { ErrorBox::guard([this] { BTNsALTARClick(); }); });

    m_tiempo.setInterval(150);
    connect(&m_tiempo, &QTimer::timeout, this,
            [this] { ErrorBox::guard([this] { tiempoTimer(); }); });

    FormCreate(kFondo);
    m_pnlVideo->setColor(fondo()->color());
}

TformEntrada::~TformEntrada()
{
    // The introduction stops with the screen, whatever is still playing.
    m_tiempo.stop();
    if (m_flash)
        m_flash->stop();
    m_media->close();
}

void TformEntrada::PrepareScreen()
{
    Engine->LoadBackground(fondo(), kFondo);
    Engine->SkinButton(m_btnSaltar, kBoton);
    const QString kind =
        UpperCaseAZ(Engine->ReadSetting(kMedia, QStringLiteral("tipo"), QStringLiteral("video")));
    if (kind == QLatin1String("FLASH"))
        prepareMovie();
    else if (kind == QLatin1String("VIDEO"))
        prepareVideo();
    else
        qCInfo(lcScreens) << "the intro plays nothing of the kind" << kind;
}

void TformEntrada::prepareMovie()
{
    // The movie player is only made for a movie: a video intro starts
    // without waiting for the web engine.
    m_flash = new MoviePlayer(fondo(), ProgramFolder);
    m_flash->setObjectName(QStringLiteral("flash"));
    m_flash->hide();
    m_flash->setGeometry(fondo()->rect());
    connect(m_flash, &MoviePlayer::fsCommand, this, &TformEntrada::flashFSCommand);
    connect(m_flash, &MoviePlayer::clicked, this, &TformEntrada::flashClick);
    m_btnSaltar->raise();

    Engine->PlaceControl(m_flash, kMedia);
    m_flash->show();
    m_flash->setContextMenuEnabled(false);
    m_flash->setMovie(Engine->ElementFileFolder(kMedia) +
                      Engine->ReadSetting(kMedia, QStringLiteral("archivo"), QString()));

    // A sound that goes with the movie, from the media element's own folder.
    const QString audio = Engine->ReadSetting(kMedia, QStringLiteral("audio"), QString());
    if (!audio.isEmpty()) {
        const QString file = Engine->ElementFolder(kMedia) + audio;
        if (PathResolver::fileExists(file))
            m_media->setFileName(file);
        else
            qCInfo(lcScreens) << "the intro's sound file is missing:" << file;
    }
}

void TformEntrada::prepareVideo()
{
    Engine->PlaceControl(m_pnlVideo, kMedia);
    const QString file = Engine->ElementFolder(kScreen) +
                         Engine->ReadSetting(kMedia, QStringLiteral("archivo"), QString());
    if (PathResolver::fileExists(file))
        m_media->setFileName(file);
    else
        qCInfo(lcScreens) << "the intro video is missing:" << file;
}

bool TformEntrada::hasMovie() const
{
    return m_flash && !m_flash->movie().isEmpty();
}

void TformEntrada::StartScreen()
{
    if (m_media->fileName().isEmpty())
        return; // the background shows until the visitor skips
    const QPointer<TformEntrada> self(this);
    // Opening waits for the file while events run.
    try {
        m_media->open();
    } catch (const CorvanaError& error) {
        if (!self)
            return;
        // A video the media layer cannot play must not leave the kiosk on
        // a bare background: the author reads why, the visit goes on.
        qCWarning(lcScreens) << "the intro cannot play" << m_media->fileName();
        m_media->close();
        ErrorBox::show(error.message());
        if (self)
            leave();
        return;
    }
    if (!self)
        return;
    attachVideo();
    if (hasMovie()) {
        // The movie plays by itself; its sound plays beside it, unwatched.
        m_media->play();
        return;
    }
    m_media->setDisplayRect(QRect(0, 0, m_pnlVideo->width(), m_pnlVideo->height()));
    m_media->play();
    m_pnlVideo->show();
    m_playing.start();
    m_tiempo.start();
}

void TformEntrada::attachVideo()
{
    // The panel paints the frames itself: a video surface of the player's
    // own would be a window over every widget, the skip button included.
    if (hasMovie())
        return; // a sound beside the movie shows nothing
    m_media->setVideoSink(m_pnlVideo->videoSink());
}

void TformEntrada::tiempoTimer()
{
    m_tiempo.stop();
    // The media layer may open a file and still drop its picture: after a
    // while without one, the author is told and the visit goes on.
    if (!m_pnlVideo->hasFrame() &&
        (hasEnded(m_media->mode()) || m_playing.elapsed() >= kFirstPictureMs)) {
        qCWarning(lcScreens) << "the intro shows no picture:" << m_media->fileName();
        const QString file = m_media->fileName();
        m_media->close();
        leave();
        ErrorBox::show(QStringLiteral("No se puede mostrar la imagen del vídeo «%1»: su "
                                      "formato de vídeo no está admitido.")
                           .arg(file));
        return;
    }
    if (hasEnded(m_media->mode())) {
        if (!m_attractLoop) {
            leave();
            m_media->close();
            return;
        }
        // Again from its start, until someone touches the screen.
        m_media->stop();
        m_media->play();
    }
    m_tiempo.start();
}

void TformEntrada::BTNsALTARClick()
{
    m_tiempo.stop();
    // A second click, or a click after the movie or the video has already
    // moved on, must not schedule the screen after the next one.
    if (Engine->GoTimer().isActive())
        return;
    if (m_media->isOpen() && !hasEnded(m_media->mode()))
        m_media->stop();
    if (hasMovie())
        m_flash->stop();
    leave();
}

void TformEntrada::leave()
{
    Engine->GoTo(Engine->NextScreenName(), 10);
}

void TformEntrada::flashClick()
{
    m_btnSaltar->click();
}

void TformEntrada::flashFSCommand(const QString& command, const QString& args)
{
    // A movie moving on by itself has come to its end: it starts again.
    if (m_attractLoop && MovieCommandNamed(command) == MovieCommand::Pantalla) {
        qCDebug(lcScreens) << "the intro movie starts again";
        m_flash->play();
        return;
    }
    ErrorBox::guard([&] { m_commands.run(command, args); });
}

void TformEntrada::mousePressEvent(QMouseEvent* event)
{
    // Anywhere on the screen: the visitor cannot know where the loop listens.
    if (m_attractLoop)
        ErrorBox::guard([this] { BTNsALTARClick(); });
    ScreenForm::mousePressEvent(event);
}
