/*
 * Tests the intro screen end to end. Each test writes a settings file into a fresh temporary
 * program folder, builds the main window on it and waits for the intro form to show. It then
 * checks how the form's video, Flash or page movie, skip button and timers lead on to the menu.
 * Before every test, init copies the sample media, generates two SWF movies and routes message
 * boxes and error boxes into m_errors. cleanup destroys the window before the folder and clears
 * those hooks. start() must follow writeSettings(), and reachedTheMenu() also checks the engine's
 * history so that exactly one screen change happened.
 */
#include "support/SilentSoundServer.h"
#include "support/TestClip.h"

#include "app/Principal.h"
#include "controls/EffectsPanel.h"
#include "controls/ErrorBox.h"
#include "controls/GlimButton.h"
#include "controls/MessageBoxes.h"
#include "core/Globals.h"
#include "engine/LumoraEngine.h"
#include "movie/MediaPlayer.h"
#include "movie/MoviePlayer.h"
#include "movie/WebEngine.h"
#include "screens/EntradaVideoPanel.h"
#include "screens/FormContainer.h"
#include "screens/FormEntrada.h"
#include "screens/FormMenu.h"
#include "swfwriter/SwfWriter.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <memory>

namespace {

// %1: the intro's colour; %2: the attributes of its media element.
const char* kSettings =
    "<p><general><Version>1</Version><Nombre Completo=\"Verolax\" Corto=\"Verolax\"/>"
    "<requerimientos><ordenador RAM=\"1\"/><pantalla ancho=\"320\" alto=\"240\" profundidad=\"1\"/>"
    "</requerimientos><drivers><flash version=\"0\"/></drivers><musica activar=\"no\"/></general>"
    "<interfaz><inicializar><ventana ancho=\"640\" alto=\"480\"/>"
    "<fondo color=\"$102030\" transicion=\"ALFA\" TransicionTiempo=\"0\"/><siguiente "
    "ID=\"ENTRADA\"/>"
    "</inicializar>"
    "<entrada><fondo color=\"%1\" transicion=\"ALFA\" TransicionTiempo=\"0\"/>"
    "<boton_saltar x=\"500\" y=\"420\" ancho=\"110\" alto=\"36\" Estado=\"Normal\"/>"
    "<media %2/><siguiente ID=\"MENU\"/></entrada>"
    // After the menu would come another screen: a skip must never reach it.
    "<menu><fondo color=\"$00FF00\" transicion=\"ALFA\" TransicionTiempo=\"0\"/>"
    "<siguiente ID=\"ENVIO\"/></menu>"
    "<envio><fondo color=\"$FF0000\"/></envio>"
    "</interfaz></p>";

// Media attributes for a 320 by 240 video at the origin. Rows derive variants by replacing the
// type value or the file name in this text, so those substrings must stay exactly as written.
const char* kVideo =
    "tipo=\"video\" x=\"0\" y=\"0\" ancho=\"320\" alto=\"240\" archivo=\"intro.webm\"";

// Builds attributes typed "Flash" for both .html and .swf files, at 400 by 300 from the origin.
// extra goes after the file, so movieMedia("still.html", "audio=\"sonido.webm\"") adds a sound
// track beside the page.
QString movieMedia(const QString& file, const QString& extra = {})
{
    return QStringLiteral(
               "tipo=\"Flash\" x=\"0\" y=\"0\" ancho=\"400\" alto=\"300\" archivo=\"%1\" %2")
        .arg(file, extra);
}

} // namespace

// Qt Test runs the private slots in declaration order, calling init and cleanup around every test
// function and every data row.
class TestFormEntrada final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void videoEndLeadsToTheNextScreen_data();
    void videoEndLeadsToTheNextScreen();
    void skipWhileTheVideoPlays_data();
    void skipWhileTheVideoPlays();
    void pausedCountsAsEnded();
    void playsAgainAfterTheMenu();
    void videosOfTheEra_data();
    void videosOfTheEra();
    void videoThatCannotPlayMovesOn_data();
    void videoThatCannotPlayMovesOn();
    void nothingToPlay_data();
    void nothingToPlay();
    void colourThatIsNotANumber();
    void newScreenDuringATransition();
    void transitionThatCannotBeBuilt();
    void skipOnAMovie_data();
    void skipOnAMovie();
    void movieMovesOnByItself_data();
    void movieMovesOnByItself();
    void soundBesideTheMovie();

private:
    // colour fills %1 and media fills %2 of kSettings. menuTime is swapped into the menu's
    // transition by text replacement, so a non-numeric value such as "2s" produces a transition
    // that cannot be built.
    void writeSettings(const QString& media, const QString& colour = QStringLiteral("$0000FF"),
                       const QString& menuTime = QStringLiteral("0"));
    // QFile::copy neither overwrites nor creates folders, so every target must be new and its
    // folder must already exist; init creates the folders first.
    void copyInto(const QString& source, const QString& target);
    // Starts the program on the folder and waits until the intro has started.
    TformEntrada* start();
    // Waits until the intro has been replaced by the menu.
    bool reachedTheMenu();
    // Returns null whenever another form, such as the menu, is current, so it also tells whether
    // the intro is showing.
    TformEntrada* intro() const;

    // Started once in initTestCase and kept for the whole run.
    SilentSoundServer m_sound;
    // Recreated in init, so every row starts from an empty program folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Reset in cleanup before m_dir, so the program is gone before the folder it was started on is
    // removed.
    std::unique_ptr<T_principal> m_window;
    // Texts of every message box and error box raised during the current test.
    QStringList m_errors;
};

// If the sink cannot start, this check fails and Qt Test runs none of the test functions.
void TestFormEntrada::initTestCase()
{
    // Sound tracks play into a silent sink, as they would on a laptop.
    QVERIFY(m_sound.start());
}

void TestFormEntrada::init()
{
    m_errors.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // mkpath also creates every parent, which the copies below need, including the intro folder
    // itself.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("DAT/interfaz/entrada/media"))));
    // Every question is answered yes and its text recorded, so no dialog waits for a user.
    MessageBoxes::setAnswerHook([this](MessageBoxes::Kind, const QString& text) {
        m_errors.append(text);
        return true;
    });
    MessageBoxes::setTerminateHook([](int) {});
    ErrorBox::setHook([this](const QString& text) { m_errors.append(text); });
    // kVideo names intro.webm. still.html and next.html are the page counterparts of the two SWF
    // movies generated below.
    copyInto((testpaths::testDataDir() + QStringLiteral("/movie/short.webm")),
             QStringLiteral("DAT/interfaz/entrada/intro.webm"));
    copyInto((testpaths::testDataDir() + QStringLiteral("/entrada/still.html")),
             QStringLiteral("DAT/interfaz/entrada/still.html"));
    copyInto((testpaths::testDataDir() + QStringLiteral("/entrada/next.html")),
             QStringLiteral("DAT/interfaz/entrada/next.html"));
    // The same two intros as Flash movies, sending their command a few
    // frames in, once the tests listen (24 frames a second): one that says
    // it is there every quarter second and waits, one that moves on to the
    // menu after half a second.
    const auto writeSwf = [this](const QString& name, const QString& command, const QString& args,
                                 int frames, bool again) {
        // One rectangle is placed and frames - 1 frames are shown, then the action frame follows.
        // With 6 frames at 24 a second the command comes at the sixth frame, a quarter second in;
        // with 12 frames it comes half a second in.
        SwfWriter swf(6, {400, 300}, QColor(0xf4, 0xf7, 0xfb));
        swf.place(swf.defineRectangle({200, 100}, QColor(0, 0x33, 0x66)), 1, {100, 100});
        for (int frame = 1; frame < frames; ++frame)
            swf.showFrame();
        SwfActions send = swf.actions().getUrl(QStringLiteral("FSCommand:") + command, args);
        // Without stop the movie loops and sends the command again on each pass; with stop it
        // sends it once and halts.
        swf.doAction(again ? send : send.stop());
        swf.showFrame();
        QVERIFY(swf.save(m_dir->filePath(QStringLiteral("DAT/interfaz/entrada/") + name)));
    };
    // still.swf repeats LISTO with no arguments, while next.swf sends PANTALLA with MENU once.
    writeSwf(QStringLiteral("still.swf"), QStringLiteral("LISTO"), QString(), 6, true);
    writeSwf(QStringLiteral("next.swf"), QStringLiteral("PANTALLA"), QStringLiteral("MENU"), 12,
             false);
}

void TestFormEntrada::cleanup()
{
    m_window.reset();
    m_dir.reset();
    // Cleared so no hook keeps capturing this fixture after the test.
    MessageBoxes::setAnswerHook({});
    MessageBoxes::setTerminateHook({});
    ErrorBox::setHook({});
}

void TestFormEntrada::copyInto(const QString& source, const QString& target)
{
    QVERIFY(QFile::copy(source, m_dir->filePath(target)));
}

void TestFormEntrada::writeSettings(const QString& media, const QString& colour,
                                    const QString& menuTime)
{
    QFile file(m_dir->filePath(QStringLiteral("DAT/SETTINGS.XML")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The two-argument arg replaces %1 and %2 in one pass, so a % sequence inside media is never
    // substituted a second time.
    QString settings = QString::fromLatin1(kSettings).arg(colour, media);
    // Only the menu's background uses $00FF00. With menuTime "60000" the menu's transition becomes
    // TransicionTiempo="60000", and the other screens keep theirs.
    settings.replace(
        QStringLiteral("$00FF00\" transicion=\"ALFA\" TransicionTiempo=\"0\""),
        QStringLiteral("$00FF00\" transicion=\"ALFA\" TransicionTiempo=\"%1\"").arg(menuTime));
    file.write(settings.toUtf8());
}

TformEntrada* TestFormEntrada::intro() const
{
    return qobject_cast<TformEntrada*>(m_window->contenedor()->currentForm());
}

TformEntrada* TestFormEntrada::start()
{
    // started() is false when the program could not start on the folder. The nullptr then makes
    // the caller's QVERIFY(form) fail.
    m_window = std::make_unique<T_principal>(m_dir->path());
    if (!m_window->started())
        return nullptr;
    // The spy exists before show(), so a formShown emitted while showing is caught. The wait below
    // then runs only if nothing was caught yet.
    QSignalSpy shown(m_window->contenedor(), &FormContainer::formShown);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    // The intro has started once its transition has ended.
    if (shown.isEmpty() && !shown.wait(10000))
        return nullptr;
    return intro();
}

bool TestFormEntrada::reachedTheMenu()
{
    // Polls up to ten seconds for the menu form to become current.
    if (!QTest::qWaitFor(
            [this] { return qobject_cast<TformMenu*>(m_window->contenedor()->currentForm()); },
            10000))
        return false;
    // One screen change only, and the menu's own next screen never follows.
    return Engine->ScreenHistory() == QStringList{QStringLiteral("ENTRADA")} &&
           Engine->CurrentScreen() == QLatin1String("MENU") && !Engine->GoTimer().isActive();
}

void TestFormEntrada::videoEndLeadsToTheNextScreen_data()
{
    QTest::addColumn<QString>("media");
    // The type is matched regardless of case, and a media element with no type at all still plays
    // as a video.
    QTest::newRow("video") << QString::fromLatin1(kVideo);
    QTest::newRow("mixed case") << QString::fromLatin1(kVideo).replace("\"video\"", "\"ViDeO\"");
    QTest::newRow("no tipo") << QString::fromLatin1(kVideo).remove("tipo=\"video\"");
}

void TestFormEntrada::videoEndLeadsToTheNextScreen()
{
    QFETCH(QString, media);
    writeSettings(media);
    TformEntrada* form = start();
    QVERIFY(form);
    QVERIFY(form->media()->isOpen());
    QVERIFY(form->pnlVideo()->isVisible());
    // The panel takes the media element's place and size, and its colour is the intro's $0000FF
    // background.
    QCOMPARE(form->pnlVideo()->geometry(), QRect(0, 0, 320, 240));
    QCOMPARE(form->pnlVideo()->color(), QColor(0, 0, 255));
    QVERIFY(form->tiempo().isActive());
    QCOMPARE(form->tiempo().interval(), 150);
    QVERIFY(!form->flash());
    QVERIFY(form->BTNsALTAR()->isVisible());
    // The frames are painted on the panel, under the skip button.
    QTRY_VERIFY(form->pnlVideo()->hasFrame());
    // childAt returns the topmost child, so getting the button at its own centre proves it is
    // stacked above the video panel.
    QCOMPARE(form->fondo()->childAt(form->BTNsALTAR()->geometry().center()), form->BTNsALTAR());
    QVERIFY(reachedTheMenu());
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

void TestFormEntrada::skipWhileTheVideoPlays_data()
{
    QTest::addColumn<bool>("onTheVideo");
    QTest::newRow("skip button") << false;
    QTest::newRow("click on the video") << true;
}

void TestFormEntrada::skipWhileTheVideoPlays()
{
    QFETCH(bool, onTheVideo);
    writeSettings(QString::fromLatin1(kVideo));
    TformEntrada* form = start();
    QVERIFY(form);
    QCOMPARE(form->media()->mode(), MediaMode::Playing);
    if (onTheVideo) {
        // Through the window, as the pointer's clicks come.
        const QPoint at = form->pnlVideo()->mapTo(m_window.get(), QPoint(160, 120));
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, at);
    } else {
        QTest::mouseClick(form->BTNsALTAR(), Qt::LeftButton, {}, QPoint(10, 10));
    }
    // Skipping stops the video and the form's timer at once, and schedules the change on the
    // engine's timer with 10 ms.
    QCOMPARE(form->media()->mode(), MediaMode::Stopped);
    QVERIFY(!form->tiempo().isActive());
    QVERIFY(Engine->GoTimer().isActive());
    QCOMPARE(Engine->GoTimer().interval(), 10);
    // A second click schedules no second screen change.
    form->BTNsALTARClick();
    QVERIFY(reachedTheMenu());
}

void TestFormEntrada::pausedCountsAsEnded()
{
    writeSettings(QString::fromLatin1(kVideo));
    TformEntrada* form = start();
    QVERIFY(form);
    form->media()->pause();
    // Paused well before its end: only the pause can end the intro.
    QCOMPARE(form->media()->mode(), MediaMode::Paused);
    // The 300 ms margin rules out a video that was already at its end when paused.
    QVERIFY(form->media()->position() < form->media()->duration() - 300);
    QVERIFY(reachedTheMenu());
}

void TestFormEntrada::playsAgainAfterTheMenu()
{
    writeSettings(QString::fromLatin1(kVideo));
    TformEntrada* form = start();
    QVERIFY(form);
    form->BTNsALTARClick();
    QVERIFY(reachedTheMenu());
    QSignalSpy shown(m_window->contenedor(), &FormContainer::formShown);
    // After the menu, the intro is shown again and must play from the start. Its arrival is
    // awaited with a fresh spy, and QTRY is used instead of reachedTheMenu because the history now
    // holds more than one change.
    Engine->GoTo(QStringLiteral("ENTRADA"), 10);
    QVERIFY(shown.wait(10000));
    QVERIFY(intro());
    QCOMPARE(intro()->media()->mode(), MediaMode::Playing);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TformMenu*>(m_window->contenedor()->currentForm()),
                             10000);
}

void TestFormEntrada::videosOfTheEra_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("withSound");
    // Codecs other than the container's usual ones, as ffmpeg arguments.
    QTest::addColumn<QString>("codecs");
    QTest::newRow("WMV (ASF)") << "intro.wmv" << true << QString();
    QTest::newRow("WMV (ASF), silent") << "intro.wmv" << false << QString();
    QTest::newRow("WMV 7") << "intro.wmv" << true << "-c:v wmv1 -c:a wmav1";
    QTest::newRow("MPEG-1") << "intro.mpg" << true << QString();
    QTest::newRow("MPEG-2") << "intro.mpeg" << true << QString();
    QTest::newRow("AVI") << "intro.avi" << true << QString();
    QTest::newRow("AVI, DivX 3 and MP3") << "intro.avi" << true << "-c:v msmpeg4 -c:a libmp3lame";
    QTest::newRow("AVI, Cinepak and PCM") << "intro.avi" << true << "-c:v cinepak -c:a pcm_u8";
    QTest::newRow("AVI, HuffYUV") << "intro.avi" << true << "-c:v huffyuv -c:a pcm_s16le";
    QTest::newRow("MOV") << "intro.mov" << true << QString();
    QTest::newRow("MOV, Cinepak") << "intro.mov" << true << "-c:v cinepak -c:a pcm_s16be";
    QTest::newRow("MOV, Sorenson Video and IMA ADPCM")
        << "intro.mov" << true << "-c:v svq1 -c:a adpcm_ima_qt";
}

void TestFormEntrada::videosOfTheEra()
{
    QFETCH(QString, file);
    QFETCH(bool, withSound);
    QFETCH(QString, codecs);
    const QString path = m_dir->filePath(QStringLiteral("DAT/interfaz/entrada/") + file);
    QVERIFY(codecs.isEmpty() ? makeClip(path, withSound) : makeClipWith(path, codecs));
    writeSettings(QString::fromLatin1(kVideo).replace(QStringLiteral("intro.webm"), file));
    // QPointer becomes null if the intro is deleted before a frame shows. The QTRY condition then
    // stops waiting, and the next check reports the missing picture.
    const QPointer<TformEntrada> form = start();
    QVERIFY(form);
    QVERIFY2(form->media()->isOpen(), qPrintable(m_errors.join('\n')));
    // Audio output is required only when the machine has a default output device.
    if (withSound && !QMediaDevices::defaultAudioOutput().isNull())
        QVERIFY(form->media()->hasAudioOutput());
    QTRY_VERIFY(!form || form->pnlVideo()->hasFrame());
    QVERIFY2(form, "the intro ended without showing a picture");
    QVERIFY(reachedTheMenu());
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

void TestFormEntrada::videoThatCannotPlayMovesOn_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("broken");
    QTest::newRow("not a video") << "roto.wmv" << true;
    // Opens, but its broken index leaves no frame to show.
    QTest::newRow("no picture") << "sinimagen.wmv" << false;
}

void TestFormEntrada::videoThatCannotPlayMovesOn()
{
    QFETCH(QString, file);
    QFETCH(bool, broken);
    const QString path = m_dir->filePath(QStringLiteral("DAT/interfaz/entrada/") + file);
    // A broken file is 4096 bytes of one repeated value, with nothing a player can decode. Either
    // kind must produce exactly one error naming the file, and the menu must still follow.
    if (broken) {
        QFile bytes(path);
        QVERIFY(bytes.open(QIODevice::WriteOnly));
        bytes.write(QByteArray(4096, '\x5A'));
    } else {
        QVERIFY(makeAsfWithBrokenIndex(path));
    }
    writeSettings(QString::fromLatin1(kVideo).replace(QStringLiteral("intro.webm"), file));
    QVERIFY(start());
    QVERIFY(reachedTheMenu());
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors[0].contains(file), qPrintable(m_errors[0]));
}

void TestFormEntrada::nothingToPlay_data()
{
    QTest::addColumn<QString>("media");
    // An unknown type and a missing file both leave nothing to play and raise no error. Only the
    // skip button leads on.
    QTest::newRow("unknown tipo") << QString::fromLatin1(kVideo).replace("\"video\"",
                                                                         "\"diapositivas\"");
    QTest::newRow("missing video")
        << QString::fromLatin1(kVideo).replace("intro.webm", "falta.webm");
}

void TestFormEntrada::nothingToPlay()
{
    QFETCH(QString, media);
    writeSettings(media);
    TformEntrada* form = start();
    QVERIFY(form);
    // Only the background and the skip button show; nothing runs.
    QVERIFY(!form->media()->isOpen());
    QVERIFY(form->media()->fileName().isEmpty());
    QVERIFY(!form->pnlVideo()->isVisible());
    QVERIFY(!form->flash());
    QVERIFY(!form->tiempo().isActive());
    QVERIFY(!Engine->GoTimer().isActive());
    QVERIFY(form->BTNsALTAR()->isVisible());
    QTest::mouseClick(form->BTNsALTAR(), Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(reachedTheMenu());
    QVERIFY(m_errors.isEmpty());
}

void TestFormEntrada::colourThatIsNotANumber()
{
    // A colour that is not a number produces one error with that text. The background falls back
    // to white and the video still opens.
    writeSettings(QString::fromLatin1(kVideo), QStringLiteral("azul"));
    TformEntrada* form = start();
    QVERIFY(form);
    QCOMPARE(m_errors, QStringList{QStringLiteral("'azul' no es un valor entero válido")});
    // The default colour is used and the screen is prepared as usual.
    QCOMPARE(form->fondo()->color(), QColor(Qt::white));
    QVERIFY(form->BTNsALTAR()->isVisible());
    QVERIFY(form->media()->isOpen());
    QVERIFY(reachedTheMenu());
}

void TestFormEntrada::newScreenDuringATransition()
{
    // The menu comes in slowly; the intro is asked for again meanwhile, as
    // "_ANTERIOR" or a movie's command would.
    writeSettings(QString::fromLatin1(kVideo), QStringLiteral("$0000FF"), QStringLiteral("60000"));
    QVERIFY(start());
    m_window->ShowScreen(QStringLiteral("MENU"));
    QVERIFY(m_window->contenedor()->isTransitionRunning());
    m_window->ShowScreen(QStringLiteral("ENTRADA"));
    QTRY_VERIFY(intro() && !m_window->contenedor()->isTransitionRunning());
    // Prepared, then started: its video plays under the skip button.
    QTRY_VERIFY(intro()->media()->isOpen());
    QVERIFY(intro()->BTNsALTAR()->isVisible());
    QVERIFY(intro()->tiempo().isActive());
    QVERIFY(intro()->pnlVideo()->isVisible());
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

void TestFormEntrada::transitionThatCannotBeBuilt()
{
    // "2s" is not an integer, so the menu's transition cannot be built. Only the first error is
    // compared, because more may follow it.
    writeSettings(QString::fromLatin1(kVideo), QStringLiteral("$0000FF"), QStringLiteral("2s"));
    QVERIFY(start());
    m_window->ShowScreen(QStringLiteral("MENU"));
    // The error is shown and the menu comes in all the same.
    QTRY_VERIFY(qobject_cast<TformMenu*>(m_window->contenedor()->currentForm()) &&
                !m_window->contenedor()->isTransitionRunning());
    QVERIFY(m_window->contenedor()->currentForm()->isVisible());
    QVERIFY(!m_errors.isEmpty());
    QCOMPARE(m_errors.first(), QStringLiteral("'2s' no es un valor entero válido"));
}

void TestFormEntrada::skipOnAMovie_data()
{
    QTest::addColumn<QString>("movie");
    QTest::addColumn<bool>("onTheMovie");
    QTest::newRow("skip button") << "still.html" << false;
    QTest::newRow("click on the movie") << "still.html" << true;
    QTest::newRow("skip button, Flash") << "still.swf" << false;
    QTest::newRow("click on the Flash movie") << "still.swf" << true;
}

void TestFormEntrada::skipOnAMovie()
{
    QFETCH(QString, movie);
    QFETCH(bool, onTheMovie);
    writeSettings(movieMedia(movie));
    TformEntrada* form = start();
    QVERIFY(form);
    MoviePlayer* flash = form->flash();
    QVERIFY(flash);
    // still movies repeat LISTO, so the spy catches a later one even if earlier ones came before
    // it existed.
    QSignalSpy commands(flash, &MoviePlayer::fsCommand);
    QVERIFY(commands.wait(30000)); // Ruffle may still be compiling on a busy machine
    QCOMPARE(commands.first().first().toString(), QStringLiteral("LISTO"));
    QVERIFY(flash->isPlaying());
    QVERIFY(flash->isVisible());
    // The movie takes the 400 by 300 place that movieMedia gives it, and no video or form timer
    // runs beside it.
    QCOMPARE(flash->geometry(), QRect(0, 0, 400, 300));
    QVERIFY(!flash->isContextMenuEnabled());
    QVERIFY(!form->pnlVideo()->isVisible());
    QVERIFY(!form->tiempo().isActive());

    if (onTheMovie) {
        // The web view's focus proxy is the widget that takes its input. (200, 150) is the movie's
        // centre, and the movie stops asynchronously, hence QTRY.
        QWidget* surface = flash->findChild<QWebEngineView*>()->focusProxy();
        QVERIFY(surface);
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(200, 150));
        QTRY_VERIFY(!flash->isPlaying());
    } else {
        QTest::mouseClick(form->BTNsALTAR(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!flash->isPlaying());
    }
    QVERIFY(reachedTheMenu());
}

void TestFormEntrada::movieMovesOnByItself_data()
{
    QTest::addColumn<QString>("movie");
    QTest::newRow("page") << "next.html";
    QTest::newRow("Flash") << "next.swf";
}

void TestFormEntrada::movieMovesOnByItself()
{
    QFETCH(QString, movie);
    writeSettings(movieMedia(movie));
    // Same steps as start(), but each step is checked on its own.
    m_window = std::make_unique<T_principal>(m_dir->path());
    QVERIFY(m_window->started());
    QSignalSpy shown(m_window->contenedor(), &FormContainer::formShown);
    m_window->show();
    QVERIFY(shown.wait(10000));
    TformEntrada* form = intro();
    QVERIFY(form && form->flash());
    // The command reaches the screen before this spy: the change is then scheduled.
    QSignalSpy commands(form->flash(), &MoviePlayer::fsCommand);
    QVERIFY(commands.wait(30000)); // Ruffle may still be compiling on a busy machine
    QCOMPARE(commands.first(),
             (QList<QVariant>{QStringLiteral("PANTALLA"), QStringLiteral("MENU")}));
    QVERIFY(Engine->GoTimer().isActive());
    // A movie's command schedules the change with 100 ms, where the skip button uses 10 ms.
    QCOMPARE(Engine->GoTimer().interval(), 100);
    QVERIFY(reachedTheMenu());
}

void TestFormEntrada::soundBesideTheMovie()
{
    // The audio attribute gives only the name; the file goes into the media folder that init
    // creates.
    copyInto((testpaths::testDataDir() + QStringLiteral("/movie/short.webm")),
             QStringLiteral("DAT/interfaz/entrada/media/sonido.webm"));
    writeSettings(
        movieMedia(QStringLiteral("still.html"), QStringLiteral("audio=\"sonido.webm\"")));
    TformEntrada* form = start();
    QVERIFY(form);
    QVERIFY(form->flash()->isPlaying());
    QVERIFY(form->media()->isOpen());
    // The sound's end does not end the intro: only the movie or the visitor do.
    QVERIFY(!form->tiempo().isActive());
    // The sound runs to its end within ten seconds, while the intro stays current and no change is
    // scheduled.
    QTRY_COMPARE_WITH_TIMEOUT(form->media()->mode(), MediaMode::Stopped, 10000);
    QVERIFY(!Engine->GoTimer().isActive());
    QVERIFY(intro() == form);

    // Becomes null once the player is destroyed along with the intro, which the last check
    // expects.
    const QPointer<MediaPlayer> sound = form->media();
    form->BTNsALTARClick();
    QVERIFY(reachedTheMenu());
    QVERIFY(!sound);
}

int main(int argc, char** argv)
{
    // main is written by hand instead of QTEST_MAIN, so web engine set-up can run both before and
    // after QApplication is constructed.
    WebEngine::prepareProcess();
    QApplication app(argc, argv);
    WebEngine::warmUp();
    TestFormEntrada test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formentrada.moc"
