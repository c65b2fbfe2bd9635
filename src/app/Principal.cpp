#include "app/Principal.h"

#include "analytics/AnalyticsSettings.h"
#include "analytics/EventRecorder.h"
#include "analytics/EventWriter.h"
#include "check/PresentationMovies.h"
#include "controls/ColorValue.h"
#include "controls/EffectsPanel.h"
#include "controls/ErrorBox.h"
#include "controls/IdleNotice.h"
#include "controls/KeyboardDock.h"
#include "controls/MessageBoxes.h"
#include "controls/MessageDialog.h"
#include "core/ConfIni.h"
#include "core/CorvanaError.h"
#include "core/GlimUtils.h"
#include "core/Globals.h"
#include "core/IdleTimes.h"
#include "core/IniFile.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "core/WritableFolder.h"
#include "data/CorvanaOrder.h"
#include "data/DmDatos.h"
#include "engine/LumoraEngine.h"
#include "forward/Forwarder.h"
#include "movie/FlashPagePool.h"
#include "privacy/ConsentRecords.h"
#include "screens/DlgGestorPedidos.h"
#include "screens/FormContainer.h"
#include "screens/FormEntrada.h"
#include "screens/FormEnvio.h"
#include "screens/FormMenu.h"
#include "screens/FormRegistro.h"
#include "screens/FormTransitions.h"
#include "system/IdleRenewal.h"
#include "system/MemoryTuning.h"
#include "transitions/Transition.h"
#include "visit/IdleWatch.h"
#include "visit/Visit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <limits>

#include <utility>
namespace {

constexpr int kFlashAheadDelayMs = 1000;
// How often the visit's analytics events are written.
constexpr int kEventsFlushMs = 5000;

} // namespace

T_principal::T_principal(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_fondo(new EffectsPanel(this))
    , _contenedor(new FormContainer(m_fondo))
    , m_transicionesform(new FormTransitions(this, m_fondo))
    , m_dlgMensaje(new MessageDialog(this))
    , m_keyboardDock(new KeyboardDock(this))
{
    setObjectName(QStringLiteral("_principal"));
    m_fondo->setColor(Qt::black);
    m_fondo->setPictureMode(PictureMode::Center);
    // Without a window manager the full-screen state alone does not size it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    setWindowState(Qt::WindowFullScreen);
    FormCreate(programFolder);
}

T_principal::~T_principal()
{
    // The current request goes first, then the engine, which removes the
    // presentation's fonts and stops its timer and music.
    delete CurrentRequest;
    CurrentRequest = nullptr;
    delete Engine;
    Engine = nullptr;
}

bool T_principal::loadSettings()
{
    const QString settings = ProgramFolder + QStringLiteral("DAT/SETTINGS.XML");
    if (!PathResolver::fileExists(settings)) {
        Engine->FatalError(
            QStringLiteral("No se encuentra el documento de configuración «%1».").arg(settings));
        return false;
    }
    try {
        Engine->setXmlSettings(settings);
    } catch (const CorvanaError& error) {
        Engine->FatalError(error.message());
        return false;
    }
    return true;
}

void T_principal::FormCreate(const QString& programFolder)
{
    ProgramFolder = AddBackslash(programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                         : programFolder);
    DataFolder = WritableFolder::forProgram(ProgramFolder);
    // CONF.INI is read once, here; the screens and the forwarder take it from the visit.
    m_visit = new Visit(IniFile(ConfIniPath(ProgramFolder)), ProgramFolder, this);
    Engine = new TLumoraEngine(this);
    if (!loadSettings())
        return;
    if (!Engine->Initialize(_contenedor))
        return;
    CurrentRequest = new TCorvanaOrder(this);

    const QString fondo = QStringLiteral("interfaz/inicializar/fondo");
    Engine->LoadBackground(m_transicionesform->backgroundOptions(), fondo);
    m_transicionesform->setShowTransition(Engine->CreateTransition(fondo));
    m_fondo->setColor(Engine->ReadColor(fondo, QStringLiteral("color"), QStringLiteral("$FFFFFF")));
    Engine->OnAfterTransition = [this] {
        StartAfterTransition();
    };
    setWindowTitle(QApplication::applicationDisplayName());
    Engine->OnScreen = [this](const QString& name) {
        ShowScreen(name);
    };
    // A movie's first view re-creates the window's native surface, which can
    // leave it without keyboard focus when no window manager gives it back.
    connect(_contenedor, &FormContainer::formShown, this, [this] {
        if (isVisible() && !QApplication::activeWindow() && !QApplication::activeModalWidget())
            activateWindow();
        // The screen before is gone: its memory goes back to the system.
        MemoryTuning::trim();
    });
    // A Flash page waits ready (a web engine process with Ruffle compiled)
    // only for a presentation that plays Flash movies, once the first screen
    // has had its start.
    if (PresentationHoldsFlashMovie(Engine->xmlReader().top()))
        connect(
            _contenedor, &FormContainer::formShown, this,
            [this] {
                QTimer::singleShot(kFlashAheadDelayMs, this,
                                   [] { FlashPagePool::prepare(ProgramFolder); });
            },
            Qt::SingleShotConnection);

    m_keyboardDock->setEnabled(KeyboardDock::WantedFor(
        Engine->ReadSetting(QStringLiteral("interfaz/inicializar"),
                            QStringLiteral("TecladoEnPantalla"), QStringLiteral("AUTO"))));
    watchForIdleVisits();

    QPalette hints = QToolTip::palette();
    hints.setColor(QPalette::ToolTipBase, Qt::white);
    QToolTip::setPalette(hints);
    m_started = true;
}

void T_principal::watchForIdleVisits()
{
    m_idleWatch = new IdleWatch(this);
    m_idleWatch->setTimes(readIdleTimes());
    m_idleWatch->setMayEnd([this] { return mayEndVisit(); });
    // Every touch, key and mouse move of the program, whatever window has it.
    QCoreApplication::instance()->installEventFilter(m_idleWatch);
    m_idleNotice = new IdleNotice(this);
    connect(m_idleWatch, &IdleWatch::warningStarted, m_idleNotice, &IdleNotice::showCountdown);
    connect(m_idleWatch, &IdleWatch::countdown, m_idleNotice, &IdleNotice::setSecondsLeft);
    connect(m_idleWatch, &IdleWatch::warningWithdrawn, m_idleNotice, &IdleNotice::withdraw);
    connect(m_idleWatch, &IdleWatch::visitEnded, this,
            [this] { ErrorBox::guard([this] { endVisitByItself(); }); });
    connect(m_idleNotice, &IdleNotice::continued, m_idleWatch, &IdleWatch::resume);
}

IdleTimes T_principal::readIdleTimes() const
{
    const QString path = QStringLiteral("interfaz/inicializar");
    IdleTimes times;
    const int idle =
        Engine->ReadNumber(path, QStringLiteral("Inactividad"), IdleTimes::kDefaultIdle);
    if (IdleTimes::validIdle(idle))
        times.idleSeconds = idle;
    else
        qCWarning(lcApp) << "Inactividad out of range, using" << times.idleSeconds << ":" << idle;
    const int warning =
        Engine->ReadNumber(path, QStringLiteral("AvisoInactividad"), IdleTimes::kDefaultWarning);
    if (IdleTimes::validWarning(warning))
        times.warningSeconds = warning;
    else
        qCWarning(lcApp) << "AvisoInactividad out of range, using" << times.warningSeconds << ":"
                         << warning;
    return times;
}

bool T_principal::mayEndVisit() const
{
    // The operator's dispatcher (sending or not) and the exit question are
    // never cut short.
    return !m_askingToQuit && !findChild<TdlgGestorPedidos*>();
}

void T_principal::endVisitByItself()
{
    qCInfo(lcApp) << "a visit left alone ends";
    m_idleNotice->withdraw();
    // The picker, a message, an error box: their callers carry on once the
    // screen change below waits for them to be gone.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
    // As a stored request ends a visit; the unconfirmed registration and the
    // ticks go with their screen.
    m_visit->leftAlone();
    m_endingVisit = true;
    Engine->GoToFirstScreen(10);
    if (m_renewal && m_renewal->dueAtIdle())
        emit renewalDue();
}

void T_principal::setKioskSession(bool on)
{
    if (Engine)
        Engine->setKioskSession(on);
}

void T_principal::renewWhenIdle(qint64 boundBytes)
{
    m_renewal = std::make_unique<IdleRenewal>(boundBytes);
}

void T_principal::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_fondo->setGeometry(rect());
}

void T_principal::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown || !m_started)
        return;
    m_shown = true;
    m_fondo->setGeometry(rect());
    // The first picture must be laid out before the show transition captures it.
    QTimer::singleShot(0, this, [this] {
        m_fondo->setGeometry(rect());
        if (m_transicionesform->showTransition())
            m_transicionesform->playShowTransition();
        else
            StartAfterTransition(); // no show transition: start the flow at once
    });
}

void T_principal::StartAfterTransition()
{
    Engine->GoTo(Engine->NextScreenName(), 10);
}

void T_principal::ShowScreen(const QString& screenName)
{
    const QString name = UpperCaseAZ(screenName);
    Engine->GoTimer().stop();
    if (m_endingVisit && name != UpperCaseAZ(Engine->FirstScreenName())) {
        Engine->GoToFirstScreen(10);
        return;
    }
    if (name == QLatin1String("SALIR")) {
        askToQuit();
        return;
    }
    static const QHash<QString, QString> elements = {
        {QStringLiteral("ENTRADA"), QStringLiteral("interfaz/entrada/fondo")},
        {QStringLiteral("MENU"), QStringLiteral("interfaz/menu/fondo")},
        {QStringLiteral("ENVIO"), QStringLiteral("interfaz/Envio/fondo")},
        {QStringLiteral("REGISTRO"), QStringLiteral("interfaz/Registro/fondo")}};
    const auto element = elements.constFind(name);
    if (element == elements.cend()) {
        qCInfo(lcApp) << "no screen is named" << screenName;
        m_endingVisit = false;
        return;
    }

    // While a dialog is open the change waits: one of the current screen (the
    // dispatcher in the middle of its walk, the user picker) would be freed
    // with it, even under the message dialog it has opened.
    if (QApplication::activeModalWidget()) {
        Engine->GoTimer().start(100);
        return;
    }

    // The screen still coming in takes its start event before the new one
    // registers its own.
    _contenedor->finishTransition();
    QWidget* form = nullptr;
    const bool endedByItself = std::exchange(m_endingVisit, false);
    if (name == QLatin1String("ENTRADA"))
        form = _contenedor->createForm<TformEntrada>(*m_dlgMensaje, *m_visit);
    else if (name == QLatin1String("MENU"))
        form = _contenedor->createForm<TformMenu>(*m_dlgMensaje, *m_visit);
    else if (name == QLatin1String("ENVIO"))
        form = _contenedor->createForm<TformEnvio>(*m_dlgMensaje, *m_visit);
    else
        form = _contenedor->createForm<TformRegistro>(*m_dlgMensaje, *m_visit);
    if (auto* intro = qobject_cast<TformEntrada*>(form))
        intro->setAttractLoop(endedByItself);
    // The intro is no visit: it never ends by itself.
    m_idleWatch->setActive(name != QLatin1String("ENTRADA"));

    // A transition that cannot be built still brings the screen in, prepared.
    std::unique_ptr<Transition> transition;
    if (!ErrorBox::guard([&] { transition = Engine->CreateTransition(*element); }))
        transition = Engine->ImmediateTransition();
    _contenedor->showForm(form, std::move(transition));
    m_visit->showScreen(name, name != QLatin1String("ENTRADA"));
    if (name == QLatin1String("ENTRADA")) {
        CurrentMenu = QStringLiteral("MENU");
        openDatabase();
    }
}

void T_principal::openDatabase()
{
    if (!dmDatos)
        return;
    // Without a database the presentation runs on; the error is shown.
    if (ErrorBox::guard([this] {
            dmDatos->ConfigureConnection(m_visit->conf().fileName());
            dmDatos->OpenDatabase();
            ConsentRecords::createTable(dmDatos->DBconexion());
        })) {
        startForwarding();
        startAnalytics();
    }
}

void T_principal::startAnalytics()
{
    if (m_events)
        return;
    // Written from a thread of its own: the screens only queue.
    m_events = new EventWriter(dmDatos->DBconexion().connectionString(), kEventsFlushMs, this);
    m_events->start();
    const qint64 idleMs = qint64(m_idleWatch ? m_idleWatch->times().idleSeconds : 0) * 1000;
    auto* recorder = new EventRecorder(
        AnalyticsSettings::read(m_visit->conf()).stand,
        idleMs > 0 ? idleMs : std::numeric_limits<qint64>::max(),
        [writer = m_events](AnalyticsEvent event) { writer->add(std::move(event)); }, this);
    // A section is shown on the menu screen: its events name the section.
    recorder->setScreenNaming([](const QString& screen) {
        return screen == QLatin1String("MENU") ? CurrentMenu : screen;
    });
    recorder->listen(*m_visit);
    QCoreApplication::instance()->installEventFilter(recorder);
}

void T_principal::startForwarding()
{
    if (m_forwarder)
        return;
    const QString local = dmDatos->DBconexion().connectionString();
    QStringList refused;
    const std::optional<ServerSettings> server =
        ServerSettings::readUsable(m_visit->conf(), local, &refused);
    // A [SERVIDOR] that cannot serve (the kiosk's own database among them)
    // leaves the kiosk on its own: it keeps and mails its requests itself.
    for (const QString& problem : refused)
        qCWarning(lcApp).noquote() << "[SERVIDOR] of CONF.INI, not forwarding:" << problem;
    if (!server)
        return;
    for (const QString& problem : server->problems())
        qCWarning(lcApp).noquote() << "[SERVIDOR] of CONF.INI:" << problem;
    // The visit stores in the kiosk's own database; the server is written
    // from another thread, and only there.
    m_forwarder = new Forwarder(local, *server, this);
    m_forwarder->start();
    m_visit->setForwarder(m_forwarder);
    qCInfo(lcApp) << "forwarding to the server every" << server->intervalSeconds << "s";
}

void T_principal::askToQuit()
{
    m_dlgMensaje->setButtonCount(2);
    m_dlgMensaje->setButtonCaption(0, QStringLiteral("Sí"));
    m_dlgMensaje->setButtonCaption(1, QStringLiteral("No"));
    m_dlgMensaje->setText(QStringLiteral("¿Está seguro de salir de ") + Engine->ClientShortName +
                          QStringLiteral("?"));
    m_askingToQuit = true;
    const int answer = m_dlgMensaje->execute();
    m_askingToQuit = false;
    if (answer == MessageDialog::ResultFirst) {
        m_visit->end(VisitEnd::Exit);
        m_quitting = true;
        MessageBoxes::terminateApplication(kExitAnswered);
    }
}

void T_principal::closeEvent(QCloseEvent* event)
{
    // A window manager's close request (Alt+F4) would let a visitor leave the
    // kiosk: only the exit question ends the presentation.
    if (m_quitting)
        event->accept();
    else
        event->ignore();
}
