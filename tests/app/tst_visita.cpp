// A whole visit of the sample presentation in one program instance: the
// intro, a section of the menu, the registration, the request, its sending,
// the operator's dispatch of the pending requests and the exit. It runs on a
// copy of the laid-out program folder with a real SQLite file and the SMTP
// test server; the screens get synthesised input and the movies are driven
// through their own pages. With CORVANA_VISITA_SHOTS set to a folder, a
// picture of the screen is saved there at every step. With CORVANA_VISITA_MENU
// set to "swf" the main menu is a Flash movie written by our SWF writer, whose
// buttons get synthesised clicks. With CORVANA_VISITA_REENVIO set (a run with
// the PostgreSQL test server) the kiosk forwards to a server that is down for
// the whole visit; then the server comes up, the operator forwards, and
// corvana-dispatch on the server mails the requests.

#include "ForwardingServer.h"
#include "support/MainWindowStart.h"
#include "support/smtp_fixture.h"

#include "app/CorvanaApplication.h"
#include "app/HintStyle.h"
#include "app/Principal.h"
#include "controls/ErrorBox.h"
#include "controls/GlimButton.h"
#include "controls/HtmlCheckList.h"
#include "controls/MessageBoxes.h"
#include "controls/MessageDialog.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "data/CorvanaOrder.h"
#include "data/DmDatos.h"
#include "data/Signature.h"
#include "data/SqlDataSet.h"
#include "engine/LumoraEngine.h"
#include "forward/Forwarder.h"
#include "movie/MoviePlayer.h"
#include "movie/WebEngine.h"
#include "screens/ConsentView.h"
#include "screens/DlgGestorPedidos.h"
#include "screens/FormContainer.h"
#include "screens/FormEntrada.h"
#include "screens/FormEnvio.h"
#include "screens/FormMenu.h"
#include "screens/FormRegistro.h"
#include "screens/ForwardPanel.h"
#include "screens/RegistroChoiceBox.h"
#include "screens/SignatureArea.h"
#include "support/TestPaths.h"
#include "swfwriter/SwfWriter.h"
#include "visit/EnvioOrders.h"
#include "visit/ScreensState.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <tuple>

namespace {

// Milliseconds each wait on a screen change, a movie's readiness or a dialog script may take
// before the check fails: 20 seconds, longer only for the intro and the operator's dialogs.
constexpr int kScreenTimeout = 20000;

// The buttons of the Flash main menu, on its 1024x768 stage.
struct FlashButton
{
    // The FSCommand name the button's getUrl action sends, and the key pressOnMainMenu looks the
    // button up by.
    QString command;
    // The argument sent with the command; empty for the buttons that take none, and it must match
    // too when pressOnMainMenu looks a button up.
    QString args;
    // The button's area in stage pixels; writeFlashMainMenu places the button at its top-left
    // corner and pressOnMainMenu clicks its centre.
    QRect rect;
};

// Built once on first call and shared by the writer of the movie and the clicker, so both agree on
// each button. The three section buttons sit in one row, 240 wide with 40 between them: 112 + 240
// = 352, and the next starts at 392.
const QList<FlashButton>& flashMenuButtons()
{
    static const QList<FlashButton> buttons{
        {QStringLiteral("IRA"), QStringLiteral("1"), QRect(112, 200, 240, 160)},
        {QStringLiteral("IRA"), QStringLiteral("2"), QRect(392, 200, 240, 160)},
        {QStringLiteral("IRA"), QStringLiteral("3"), QRect(672, 200, 240, 160)},
        {QStringLiteral("ONENVIARREFERENCIAS"), QString(), QRect(392, 560, 240, 60)},
        {QStringLiteral("ONQUIT"), QString(), QRect(672, 560, 240, 60)},
        {QStringLiteral("ONCONTROLES"), QString(), QRect(40, 40, 120, 60)},
    };
    return buttons;
}

// Only the exact value "swf" switches to the Flash menu; an unset variable or any other value
// keeps the HTML menu.
bool flashMainMenu()
{
    return qEnvironmentVariable("CORVANA_VISITA_MENU") == QLatin1String("swf");
}

// Only whether the variable is set counts, so even an empty value makes this a forwarding run.
bool forwarding()
{
    return qEnvironmentVariableIsSet("CORVANA_VISITA_REENVIO");
}
// The intro video may have to play to its end.
constexpr int kIntroTimeout = 40000;

// Expected as the first envelope recipient and as a "to" address of the references mail of the
// first physician.
const QString kInfoEMail = QStringLiteral("informacion.medica@laboratorios-aldana.es");
const QString kCcEMail = QStringLiteral("delegacion@laboratorios-aldana.es");
const QString kDelegadoEMail = QStringLiteral("laura.mendez@laboratorios-aldana.es");
// The first physician's address: the registration's e-mail field, the reply-to of both mails and a
// filter key in the server's order lines.
const QString kPhysicianEMail = QStringLiteral("lucia.pena@hospital-ejemplo.es");
// The next physician at the kiosk; his surname puts him after the first.
const QString kSecondEMail = QStringLiteral("tomas.zamora@hospital-ejemplo.es");
// The order text the monograph is stored as, asterisks included. Each physician's orders start
// with it, and it goes only into the documents mail, never into the references mail.
const QString kMonograph = QStringLiteral("**MonoGrafía de Verolax**");
// References 1, 3 and 5 of the section "Eficacia clínica" without their markup.
const QStringList kReferences{
    QStringLiteral("Martínez Lozano E, García Beltrán J, Ortiz Rey A, et al. Eficacia y seguridad "
                   "de verolaxida 20 mg en el estreñimiento crónico: ensayo VELA-1, aleatorizado, "
                   "doble ciego y controlado con placebo. Gastroenterol Clin Iber. "
                   "2021;44(3):165-177."),
    QStringLiteral("Iglesias Roca P, Barrios Tena N. Mejoría de la consistencia de las heces y del "
                   "esfuerzo defecatorio con verolaxida: análisis por subgrupos del ensayo VELA-1. "
                   "Neurogastroenterología. 2022;14(3):131-139."),
    QStringLiteral("Ventura Salas A, Cano Ferrándiz L, Mora Ibarra T, et al. Verolaxida frente a "
                   "polietilenglicol en estreñimiento crónico refractario: ensayo comparativo de "
                   "no inferioridad. Gastroenterol Clin Iber. 2023;46(2):98-108."),
};

// Answers the modal dialogs of the visit in order. Each step is matched
// against the active modal window; its answer runs from the event loop, not
// from the polling timer, so that a dialog the answer opens is answered too.
class DialogScript final : public QObject
{
public:
    using Match = std::function<bool(QWidget*)>;
    using Act = std::function<void(QWidget*)>;

    // Polls every 20 ms. The timer only starts with the first step, so a script with no steps
    // never polls.
    DialogScript()
    {
        m_poll.setInterval(20);
        connect(&m_poll, &QTimer::timeout, this, &DialogScript::poll);
    }

    // Steps are answered strictly in the order added. A modal window that does not match the first
    // step is left alone, and later steps wait behind it.
    void add(Match match, Act act)
    {
        m_steps.append({std::move(match), std::move(act)});
        m_poll.start();
    }

    // A message dialog: its text is recorded, the button with the caption pressed.
    void answerMessage(const QString& caption, const std::function<void()>& before = {})
    {
        // Any message dialog matches whatever its text; the text is checked afterwards through
        // answered.
        add([](QWidget* w) { return qobject_cast<MessageDialog*>(w) != nullptr; },
            [this, caption, before](QWidget* w) {
                // Runs while the dialog is still up, so a screenshot taken here shows it.
                if (before)
                    before();
                auto* dialog = static_cast<MessageDialog*>(w);
                QStringList captions;
                // If no button has the caption, the first button is pressed; the recorded captions
                // then show what was offered.
                int index = 0;
                for (int i = 0; i < dialog->buttonCount(); ++i) {
                    captions.append(dialog->buttonCaption(i));
                    if (dialog->buttonCaption(i) == caption)
                        index = i;
                }
                // Recorded as the text followed by every caption in brackets, for example a
                // question with "[Sí|No]", which is the form the tests compare.
                answered.append(dialog->text() + QStringLiteral(" [") +
                                captions.join(QLatin1Char('|')) + QLatin1Char(']'));
                // Pressed with a synthesised mouse click, so the dialog closes as it would under a
                // user's hand.
                QTest::mouseClick(dialog->button(index), Qt::LeftButton);
            });
    }

    // All three conditions are needed. An answer may run a nested event loop while m_steps is
    // already empty, and a step may still be waiting in its zero timer.
    bool done() const { return m_steps.isEmpty() && !m_scheduled && m_running == 0; }

    // One entry per message dialog answered, in order; the other kinds of steps add nothing here.
    QStringList answered;

private:
    struct Step
    {
        Match match;
        Act act;
    };

    // Returns at once while a step is scheduled, so one modal window cannot be handed to two steps
    // before the first answer has run.
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (m_scheduled || m_steps.isEmpty() || !modal || !modal->isVisible() ||
            !m_steps.first().match(modal))
            return;
        // Taken off before it runs, so the next poll tries the step after it. The lambda holds its
        // own copy.
        const Step step = m_steps.takeFirst();
        m_scheduled = true;
        // If the window is gone by the time the zero timer fires, the act is skipped and the step
        // is dropped, not retried.
        const QPointer<QWidget> target(modal);
        QTimer::singleShot(0, this, [this, step, target] {
            // Cleared before the act, so that while the act waits in a nested loop the poll can
            // already schedule the answer to a dialog it opened.
            m_scheduled = false;
            // The answer may open the next dialog and wait for it.
            ++m_running;
            if (target)
                step.act(target);
            --m_running;
        });
    }

    // Drives poll; it keeps running after the steps run out, and the polls then return at once.
    QTimer m_poll;
    QList<Step> m_steps;
    bool m_scheduled = false;
    // A count, not a flag, since an act that waits may let a nested act start inside it.
    int m_running = 0;
};

// Types a text key by key; letters outside ASCII come as keys with that text.
void typeText(QWidget* widget, const QString& text)
{
    // ASCII goes through keyClick as a key. Anything else, such as "í", is sent as Key_unknown
    // carrying that text, which the line edit inserts though the key has no code.
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(widget, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Copies files only, recursively; a folder is made only when a file needs it. QFile::copy refuses
// an existing target, so the destination must not already hold the files.
void copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Cuts the source folder and one separator, so "from" must have no trailing slash: with
        // from "/d", the file "/d/DAT/CONF.INI" gives "DAT/CONF.INI".
        const QString relative = file.mid(from.size() + 1);
        // The program itself and the database of earlier runs stay behind.
        if (relative == QLatin1String("corvana") || relative.startsWith(QLatin1String("KMX/")))
            continue;
        const QString target = to + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(target).absolutePath());
        // A failure here returns only from this helper; the caller checks currentTestFailed to
        // stop.
        QVERIFY2(QFile::copy(file, target), qPrintable(file));
    }
}

} // namespace

// The slots run in the order declared and share one window, one database and one mail server. Each
// depends on the screen and the data the previous one left, so they cannot be run alone or
// reordered.
class TestVisita final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void introThenMenu();
    void sectionFromTheMenuMovie();
    void registration();
    void requestInTheSection();
    void sending();
    void secondPhysician();
    // Skipped in the forwarding run, where forwardedToTheServer checks the mailing instead.
    void dispatchOfPendingRequests();
    void forwardedToTheServer();
    void databaseRowsAndMails();
    void quit();
    // Last, because it destroys the main window to read the events written as it ends.
    void analyticsOfTheVisits();

private:
    void prepareProgramFolder();
    template <class Form> Form* current() const;
    QVariant js(const QString& code);
    // A click that leaves the screen may free the movie before it answers.
    void click(const QString& selector, bool leaves = false);
    bool movieShows(const QString& selector);
    // The main menu shows its buttons (selector: the button of the HTML menu).
    bool mainMenuShows(const QString& selector);
    // Presses a button of the main menu: the HTML menu's by its selector, the
    // Flash menu's by its command with a click of the mouse.
    void pressOnMainMenu(const QString& selector, const QString& command, const QString& args,
                         bool leaves = false);
    void writeFlashMainMenu();
    // Opens the operator's dispatcher dialog from the main menu.
    void openControls();
    void shot(const QString& name);
    // Types the fields, picks the lists' entries, signs and continues.
    void fillRegistration(const QStringList& fields, int especialidad, int provincia);

    // The laid-out program folder the window runs from; it holds the database file and the
    // settings this test rewrites.
    QTemporaryDir m_dir;
    // The SMTP server whose received messages the tests read back as JSON objects.
    SmtpTestServer m_server;
    // Started only in the forwarding run, in prepareProgramFolder.
    ForwardingServer m_shared;
    // Owned here, published through dmDatos, and destroyed after the window.
    std::unique_ptr<TdmDatos> m_database;
    std::unique_ptr<T_principal> m_window;
    // Texts of error boxes caught by the hook; cleanup fails the current function when any are
    // present.
    QStringList m_errors;
    // Every message box text seen through the answer hook from start-up on; start-up must leave it
    // empty.
    QStringList m_startMessages;
    // Counts terminate requests the hook caught instead of ending the process; quit expects
    // exactly one.
    int m_terminations = 0;
    // The lower bound for the order dates checked in databaseRowsAndMails.
    QDateTime m_started;
    // The first physician's chosen specialty and province texts, compared later with the stored
    // row.
    QString m_especialidad;
    QString m_provincia;
    // The first physician's signature bitmap; its size and its blue pixels are checked against the
    // stored signature.
    QImage m_signature;
    QString m_secondReference;
};

// The hooks are set before the window starts so its start-up messages are caught. The mail server
// starts before prepareProgramFolder, since its port goes into CONF.INI.
void TestVisita::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // One second early, so that the "fecha >= m_started" check in databaseRowsAndMails has slack
    // below anything this run stores.
    m_started = QDateTime::currentDateTime().addSecs(-1);
    ErrorBox::setHook([this](const QString& text) { m_errors.append(text); });
    MessageBoxes::setAnswerHook([this](MessageBoxes::Kind, const QString& text) {
        m_startMessages.append(text);
        return false; // keep the display as it is
    });
    // Counted instead of ending the process, so the test keeps running past the program's exit.
    MessageBoxes::setTerminateHook([this](int) { ++m_terminations; });
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    prepareProgramFolder();
    if (QTest::currentTestFailed())
        return;

    // Made before the window and reached through the global dmDatos, which must point at it before
    // start.
    m_database = std::make_unique<TdmDatos>();
    // Any file the data module asks for is answered with no path.
    m_database->setFileDialog([](const QString&, const QString&) { return QString(); });
    dmDatos = m_database.get();
    m_window = mainwindow::start(m_dir.path(), mainwindow::Show::FullScreenActive);
    // A null window fails here with the start messages as the reason.
    QVERIFY2(m_window, qPrintable(m_startMessages.join('\n')));
    // The start-up checks pass without a word.
    QVERIFY2(m_startMessages.isEmpty(), qPrintable(m_startMessages.join('\n')));
}

// Each run starts from an empty database, because copyFolder leaves KMX behind and an empty
// ORDERS.DB is created instead.
void TestVisita::prepareProgramFolder()
{
    const QString dist = testpaths::distDir();
    QVERIFY2(QFileInfo::exists(dist + QStringLiteral("/DAT/SETTINGS.XML")), qPrintable(dist));
    copyFolder(dist, m_dir.path());
    // copyFolder's QVERIFY returns only from itself, so the failure is checked here.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("KMX")));
    QFile database(m_dir.filePath(QStringLiteral("KMX/ORDERS.DB")));
    QVERIFY(database.open(QIODevice::WriteOnly));
    database.close();

    // Mail goes to the test server; the database file is found beside the program.
    IniFile conf(m_dir.filePath(QStringLiteral("DAT/CONF.INI")));
    conf.writeString(QStringLiteral("CONEXION"), QStringLiteral("Data Source"), QString());
    conf.writeString(QStringLiteral("MAIL"), QStringLiteral("HOST"), QStringLiteral("127.0.0.1"));
    conf.writeString(QStringLiteral("MAIL"), QStringLiteral("PORT"),
                     QString::number(m_server.port()));
    conf.writeString(QStringLiteral("MAIL"), QStringLiteral("TLS"), QStringLiteral("no"));
    conf.writeString(QStringLiteral("MAIL"), QStringLiteral("Username"), QStringLiteral("corvana"));
    conf.writeString(QStringLiteral("MAIL"), QStringLiteral("Password"), QStringLiteral("s3creto"));
    // The forwarding server is started and the kiosk's CONF.INI is set to use it.
    if (forwarding()) {
        QVERIFY(m_shared.start());
        m_shared.configureKiosk(m_dir.filePath(QStringLiteral("DAT/CONF.INI")));
    }

    // Every transition in no time.
    QFile settings(m_dir.filePath(QStringLiteral("DAT/SETTINGS.XML")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QString xml = QString::fromUtf8(settings.readAll());
    settings.close();
    // "\d+" matches any value, so "TransicionTiempo=\"500\"" becomes "TransicionTiempo=\"0\""
    // wherever it appears.
    xml.replace(QRegularExpression(QStringLiteral("TransicionTiempo=\"\\d+\"")),
                QStringLiteral("TransicionTiempo=\"0\""));
    if (flashMainMenu()) {
        writeFlashMainMenu();
        // Fails if the settings no longer name menu.html, since otherwise the replace would
        // silently keep the HTML menu.
        QVERIFY(xml.contains(QStringLiteral("archivo=\"menu.html\"")));
        xml.replace(QStringLiteral("archivo=\"menu.html\""),
                    QStringLiteral("archivo=\"menu.swf\""));
    }
    // Truncate, because the rewritten text can be shorter ("0" in place of "500") and would
    // otherwise leave the old file's tail.
    QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(xml.toUtf8());
}

// The window goes before the data module it may still use, and dmDatos is cleared before the
// module is freed. The "visita" connection is removed in case a failing check left
// databaseRowsAndMails before its own removal.
void TestVisita::cleanupTestCase()
{
    m_window.reset();
    dmDatos = nullptr;
    m_database.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("visita"));
    m_server.stop();
    MessageBoxes::setAnswerHook({});
    MessageBoxes::setTerminateHook({});
    ErrorBox::setHook({});
}

void TestVisita::cleanup()
{
    // Runs after each test function and fails it with every error box text caught so far.
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

// Null while a transition runs, on another form type, or when the form is hidden, so a QTRY on it
// waits until the screen has settled.
template <class Form> Form* TestVisita::current() const
{
    FormContainer* container = m_window->contenedor();
    if (container->isTransitionRunning())
        return nullptr;
    auto* form = qobject_cast<Form*>(container->currentForm());
    return form && form->isVisible() ? form : nullptr;
}

// Returns an invalid QVariant when there is no menu screen or web view, when the script does not
// answer within 10 seconds, or when the view is destroyed while waiting.
QVariant TestVisita::js(const QString& code)
{
    auto* menu = current<TformMenu>();
    if (!menu)
        return {};
    QPointer<QWebEngineView> view = menu->flashMenu()->findChild<QWebEngineView*>();
    if (!view)
        return {};
    // Shared, because the callback can arrive after this function has returned and must still
    // write to live storage.
    auto result = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    view->page()->runJavaScript(code, [result, done](const QVariant& value) {
        *result = value;
        *done = true;
    });
    // The QPointer ends the wait as soon as the movie's view is destroyed.
    if (!QTest::qWaitFor([&] { return *done || !view; }, 10000))
        qWarning("the movie did not answer");
    return *result;
}

void TestVisita::click(const QString& selector, bool leaves)
{
    // The script answers false when nothing matches the selector. The selector is pasted into a
    // single-quoted string, which is why the callers quote attribute values with double quotes.
    const QString code = QStringLiteral("(function () { var e = document.querySelector('%1');"
                                        " if (!e) return false; e.click(); return true; })()")
                             .arg(selector);
    const QVariant clicked = js(code);
    // With leaves, an invalid answer is accepted because the view may be gone; a false answer,
    // meaning no element, still fails.
    QVERIFY2(clicked.toBool() || (leaves && !clicked.isValid()), qPrintable(selector));
}

bool TestVisita::movieShows(const QString& selector)
{
    // False until the page has fully loaded and holds the element; an invalid answer also reads as
    // false, so a QTRY keeps polling.
    return js(QStringLiteral("document.readyState === 'complete' && "
                             "document.querySelector('%1') !== null")
                  .arg(selector))
        .toBool();
}

void TestVisita::writeFlashMainMenu()
{
    // Version 8, a 1024x768 stage and a light background, matching the stage the button rectangles
    // are given in.
    SwfWriter swf(8, {1024, 768}, QColor(0xf4, 0xf7, 0xfb));
    int depth = 1;
    for (const FlashButton& b : flashMenuButtons()) {
        // Each button takes its rectangle's size and two colours, and a getUrl action to
        // "FSCommand:" plus the command, for example "FSCommand:IRA" with argument "2".
        const int button = swf.defineButton(
            b.rect.size(), QColor(0, 0x33, 0x66), QColor(0, 0x66, 0xcc),
            swf.actions().getUrl(QStringLiteral("FSCommand:") + b.command, b.args));
        // Depths 1 to 6 follow the list order, so no two buttons share a depth.
        swf.place(button, depth++, b.rect.topLeft());
    }
    // The stop keeps the single frame showing.
    swf.doAction(swf.actions().stop());
    swf.showFrame();
    // Saved where the settings will point once menu.html is replaced by menu.swf.
    QVERIFY(swf.save(m_dir.filePath(QStringLiteral("DAT/interfaz/menu/menu.swf"))));
}

bool TestVisita::mainMenuShows(const QString& selector)
{
    // The selector only matters for the HTML menu; the Flash check ignores it.
    if (!flashMainMenu())
        return movieShows(selector);
    auto* menu = current<TformMenu>();
    // The movie must be on the main menu, playing, ready and end in ".swf", so an HTML menu still
    // showing never passes in the Flash run.
    return menu && CurrentMenu == QLatin1String("MENU") && menu->flashMenu()->isPlaying() &&
           menu->flashMenu()->isReady() &&
           menu->flashMenu()->movie().endsWith(QLatin1String(".swf"));
}

void TestVisita::pressOnMainMenu(const QString& selector, const QString& command,
                                 const QString& args, bool leaves)
{
    if (!flashMainMenu()) {
        click(selector, leaves);
        return;
    }
    auto* menu = current<TformMenu>();
    QVERIFY(menu);
    // The click goes to the view's focus proxy, the widget that takes its input.
    QWidget* surface = menu->flashMenu()->findChild<QWebEngineView*>()->focusProxy();
    QVERIFY(surface);
    for (const FlashButton& b : flashMenuButtons()) {
        if (b.command == command && b.args == args) {
            // One click, as a physician gives it.
            QTest::mouseClick(surface, Qt::LeftButton, {}, b.rect.center());
            return;
        }
    }
    // Reached only when no listed button has this command and argument.
    QFAIL(qPrintable(command));
}

void TestVisita::openControls()
{
    // The operator's corner: three clicks on the logo of the main menu movie
    // (the Flash menu has a button of its own).
    if (flashMainMenu())
        pressOnMainMenu(QString(), QStringLiteral("ONCONTROLES"), QString());
    else
        js(QStringLiteral(
            "var l = document.getElementById('logo'); l.click(); l.click(); l.click();"));
}

void TestVisita::shot(const QString& name)
{

    // Screenshots are taken only when this variable names a folder; otherwise shot returns at
    // once.
    const QString folder = qEnvironmentVariable("CORVANA_VISITA_SHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(300); // let the movie paint its first frames
    QDir().mkpath(folder);
    // grabWindow(0) takes the whole primary screen, so dialogs over the window are in the picture.
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + name +
                                                         QStringLiteral(".png"));
}

void TestVisita::introThenMenu()
{
    // At the intro, the current menu already names the main menu and both tables are open.
    QTRY_VERIFY_WITH_TIMEOUT(current<TformEntrada>(), kScreenTimeout);
    QCOMPARE(CurrentMenu, QStringLiteral("MENU"));
    QVERIFY(m_database->dbUsuarios()->isOpen());
    QVERIFY(m_database->dbPedidos()->isOpen());
    shot(QStringLiteral("01-entrada"));

    // The skip button, once the intro shows it; else the video's end moves on.
    auto skip = [this]() -> TGlimButton* {
        auto* intro = current<TformEntrada>();
        if (!intro)
            return nullptr;
        for (TGlimButton* button : intro->findChildren<TGlimButton*>()) {
            if (button->isVisible())
                return button;
        }
        return nullptr;
    };
    // Waits for either, since the video's end may reach the menu before the skip button shows.
    QTRY_VERIFY_WITH_TIMEOUT(skip() || current<TformMenu>(), kIntroTimeout);
    // Looked up again because the intro may have left between the wait and the click.
    if (TGlimButton* button = skip())
        QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(current<TformMenu>(), kIntroTimeout);
    // The HTML menu must show its section buttons; the Flash menu is checked by state instead.
    QTRY_VERIFY_WITH_TIMEOUT(mainMenuShows(QStringLiteral("[data-orden=IRA]")), kScreenTimeout);
    shot(QStringLiteral("02-menu"));
}

void TestVisita::sectionFromTheMenuMovie()
{
    QVERIFY(current<TformMenu>());
    // leaves is true because the press replaces the menu screen.
    pressOnMainMenu(QStringLiteral("[data-orden=IRA][data-valor=\"2\"]"), QStringLiteral("IRA"),
                    QStringLiteral("2"), true);
    // With no physician registered, the section is entered through the registration form.
    QTRY_VERIFY_WITH_TIMEOUT(current<TformRegistro>(), kScreenTimeout);
    QCOMPARE(CurrentMenu, QStringLiteral("OPCION2"));
    QList<ReferenceLine> lines;
    CurrentRequest->ListReferences(lines);
    // The section lists 9 references before anything is requested.
    QCOMPARE(lines.size(), 9);
    QVERIFY(CurrentRequest->pedido().isEmpty());
    shot(QStringLiteral("03-registro"));
}

void TestVisita::registration()
{
    // Specialty entry 2 and province entry 4.
    fillRegistration({QStringLiteral("Lucía"), QStringLiteral("Peña"), QStringLiteral("Ibáñez"),
                      kPhysicianEMail},
                     2, 4);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(PhysicianRegistered);
    // The section stays current, so that after registering the program returns to it.
    QCOMPARE(CurrentMenu, QStringLiteral("OPCION2"));
    QCOMPARE(CurrentPhysician.email, kPhysicianEMail);
}

void TestVisita::fillRegistration(const QStringList& texts, int especialidad, int provincia)
{
    // Shared by both physicians: it types the fields, picks the lists, signs, accepts consent and
    // continues.
    auto* form = current<TformRegistro>();
    QVERIFY(form);
    // The first movie made the main window lose the keyboard (its native
    // window is made anew for the web engine); a click would give it back.
    if (!m_window->isActiveWindow()) {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    // The order matches the texts passed in: name, first and second surname, then e-mail.
    const QList<QLineEdit*> edits{form->edtNombre(), form->edtApellido1(), form->edtApellido2(),
                                  form->edtEmail()};
    for (int i = 0; i < edits.size(); ++i) {
        QLineEdit* edit = edits[i];
        // Each field must start empty; for the second physician this shows the first one's entries
        // were cleared.
        QVERIFY(edit->text().isEmpty());
        QTest::mouseClick(edit, Qt::LeftButton);
        // Focus is checked so the typed keys reach this field.
        QVERIFY(edit->hasFocus());
        typeText(edit, texts[i]);
        QCOMPARE(edit->text(), texts[i]);
    }
    // The drop-down lists: each opened with a click, an entry picked in it
    // with the keyboard (a release right after the opening press is ignored).
    auto choose = [](RegistroChoiceBox* box, int row) {
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView* popup = box->view();
        QTRY_VERIFY(popup->isVisible());
        QTest::keyClick(popup, Qt::Key_Home);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(box->currentIndex(), row);
    };
    choose(form->cmbEspecialidad(), especialidad);
    choose(form->cmbProvincia(), provincia);
    if (QTest::currentTestFailed())
        return;
    // Kept for the comparison with the stored row.
    m_especialidad = form->cmbEspecialidad()->currentText();
    m_provincia = form->cmbProvincia()->currentText();
    QVERIFY(!m_especialidad.isEmpty());
    QVERIFY(!m_provincia.isEmpty());

    // The signature: two strokes.
    SignatureArea* area = form->imgFirma();
    // Two strokes of 5 and 4 points, drawn on the signature area in its own coordinates.
    const QList<QList<QPoint>> strokes{
        {{40, 150}, {90, 60}, {130, 150}, {170, 70}, {220, 140}},
        {{260, 120}, {330, 110}, {400, 90}, {470, 130}},
    };
    for (const QList<QPoint>& stroke : strokes) {
        QTest::mousePress(area, Qt::LeftButton, {}, stroke.first());
        // Moves through every point after the first, the last included, before the release there.
        for (const QPoint& point : stroke.mid(1))
            QTest::mouseMove(area, point);
        QTest::mouseRelease(area, Qt::LeftButton, {}, stroke.last());
    }
    // After the releases, the form reports a signature drawn and the pen up.
    QVERIFY(form->SignatureDrawn());
    QVERIFY(!form->PenDown());
    m_signature = area->bitmap();
    // The sample's consent text, accepted with a touch of its tick.
    QVERIFY(form->txtConsentimiento()->isVisible());
    QVERIFY(form->txtConsentimiento()->toPlainText().contains(
        QStringLiteral("Información básica sobre protección de datos")));
    QTest::mouseClick(form->chkConsentimiento(), Qt::LeftButton, {}, QPoint(14, 17));
    QVERIFY(form->chkConsentimiento()->isChecked());
    shot(QStringLiteral("04-registro-relleno"));

    DialogScript script; // a complaint would be answered and recorded
    script.answerMessage(QStringLiteral("Aceptar"));
    // Any message dialog during continue is answered and its text fails the check below.
    QTest::mouseClick(form->btnContinuar(), Qt::LeftButton);
    // Back in the section, with the physician registered.
    QTRY_VERIFY_WITH_TIMEOUT(current<TformMenu>(), kScreenTimeout);
    QVERIFY2(script.answered.isEmpty(), qPrintable(script.answered.join('\n')));
}

void TestVisita::requestInTheSection()
{
    QVERIFY(current<TformMenu>());
    // Waits until the section's movie has loaded and shows reference 3's box.
    QTRY_VERIFY_WITH_TIMEOUT(movieShows(QStringLiteral("#referencias input[value=\"3\"]")),
                             kScreenTimeout);
    click(QStringLiteral("#referencias input[value=\"1\"]"));
    click(QStringLiteral("#referencias input[value=\"3\"]"));
    shot(QStringLiteral("05-seccion"));
    click(QStringLiteral("#pedir"));
    // The request holds the ticked values as strings, in order.
    QTRY_COMPARE(CurrentRequest->pedido(), (QStringList{"1", "3"}));
    // The section's back button leads to the sending screen, not to the main menu.
    click(QStringLiteral(".volver"), true);
    QTRY_VERIFY_WITH_TIMEOUT(current<TformEnvio>(), kScreenTimeout);
}

void TestVisita::sending()
{
    auto* form = current<TformEnvio>();
    QVERIFY(form);
    HtmlCheckList* list = form->lstchkPedido();
    QCOMPARE(list->count(), 10);
    QList<bool> ticks;
    for (int i = 0; i < list->count(); ++i)
        ticks.append(list->checked(i));
    QCOMPARE(ticks,
             (QList<bool>{true, true, false, true, false, false, false, false, false, false}));

    // The physician ticks reference 5 as well.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->checkRect(5).center());
    QVERIFY(list->checked(5));
    shot(QStringLiteral("06-envio"));

    DialogScript script;
    // Exactly one dialog is expected; the screenshot is taken while it shows.
    script.answerMessage(QStringLiteral("Aceptar"),
                         [this] { shot(QStringLiteral("07-envio-aviso")); });
    QTest::mouseClick(form->btnEnviar(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), kScreenTimeout);
    QCOMPARE(script.answered,
             QStringList{QStringLiteral("Petición almacenada correctamente [Aceptar]")});
    // On to the main menu.
    QTRY_VERIFY_WITH_TIMEOUT(current<TformMenu>(), kScreenTimeout);
    // Storing the request ends the visit and returns to the main menu.
    QCOMPARE(CurrentMenu, QStringLiteral("MENU"));
    QTRY_VERIFY_WITH_TIMEOUT(mainMenuShows(QStringLiteral("#logo")), kScreenTimeout);
}

void TestVisita::secondPhysician()
{
    // The request stored ended the first visit.
    QVERIFY(current<TformMenu>());
    // The first visit's physician and request are gone.
    QVERIFY(!PhysicianRegistered);
    QVERIFY(CurrentPhysician.email.isEmpty());
    QVERIFY(CurrentRequest->pedido().isEmpty());

    // The next physician enters the same section and is asked to register.
    // (The first one's choices and signature are checked in the database.)
    pressOnMainMenu(QStringLiteral("[data-orden=IRA][data-valor=\"2\"]"), QStringLiteral("IRA"),
                    QStringLiteral("2"), true);
    QTRY_VERIFY_WITH_TIMEOUT(current<TformRegistro>(), kScreenTimeout);
    // The scope guard restores the first physician's values on every exit, a failed check
    // included, since fillRegistration overwrites them and databaseRowsAndMails compares the first
    // physician's.
    const auto first = std::make_tuple(m_especialidad, m_provincia, m_signature);
    const auto restore =
        qScopeGuard([&] { std::tie(m_especialidad, m_provincia, m_signature) = first; });
    // Specialty entry 0 and province entry 1, unlike the first physician's.
    fillRegistration(
        {QStringLiteral("Tomás"), QStringLiteral("Zamora"), QStringLiteral("Rey"), kSecondEMail}, 0,
        1);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(CurrentPhysician.email, kSecondEMail);

    // None of the first physician's references is ticked for him.
    QVERIFY(current<TformMenu>());
    QTRY_VERIFY_WITH_TIMEOUT(movieShows(QStringLiteral("#referencias input[value=\"2\"]")),
                             kScreenTimeout);
    QCOMPARE(js(QStringLiteral("document.querySelectorAll('#referencias input:checked').length"))
                 .toInt(),
             0);
    QVERIFY(CurrentRequest->pedido().isEmpty());
    click(QStringLiteral("#referencias input[value=\"2\"]"));
    click(QStringLiteral("#pedir"));
    QTRY_COMPARE(CurrentRequest->pedido(), QStringList{QStringLiteral("2")});
    click(QStringLiteral(".volver"), true);
    QTRY_VERIFY_WITH_TIMEOUT(current<TformEnvio>(), kScreenTimeout);

    auto* form = current<TformEnvio>();
    HtmlCheckList* list = form->lstchkPedido();
    QList<bool> ticks;
    for (int i = 0; i < list->count(); ++i)
        ticks.append(list->checked(i));
    QCOMPARE(ticks,
             (QList<bool>{true, false, true, false, false, false, false, false, false, false}));
    // OrderText gives the text the line is stored and mailed as.
    m_secondReference = OrderText(list->line(2));
    DialogScript script;
    script.answerMessage(QStringLiteral("Aceptar"));
    QTest::mouseClick(form->btnEnviar(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), kScreenTimeout);
    QCOMPARE(script.answered,
             QStringList{QStringLiteral("Petición almacenada correctamente [Aceptar]")});
    QTRY_VERIFY_WITH_TIMEOUT(current<TformMenu>(), kScreenTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(mainMenuShows(QStringLiteral("#logo")), kScreenTimeout);
}

void TestVisita::dispatchOfPendingRequests()
{
    // Skipped in the forwarding run, whose kiosk mails nothing.
    if (forwarding())
        QSKIP("a forwarding kiosk mails nothing: forwardedToTheServer");
    QVERIFY(current<TformMenu>());
    QList<int> physicians;
    DialogScript script;
    // Three steps in order: the dispatcher dialog when idle, which records its rows and presses
    // send; the message it shows; then the idle dialog again, closed with Escape.
    script.add(
        [](QWidget* w) {
            auto* dialog = qobject_cast<TdlgGestorPedidos*>(w);
            // A dialog still processing is passed over until it is idle.
            return dialog && !dialog->processing();
        },
        [this, &physicians](QWidget* w) {
            auto* dialog = static_cast<TdlgGestorPedidos*>(w);
            // The grid is expected to count 2 rows, one per physician waiting.
            physicians.append(dialog->suiDBGrid1()->model()->rowCount());
            shot(QStringLiteral("08-gestor"));
            QTest::mouseClick(dialog->suiButton1(), Qt::LeftButton);
        });
    script.answerMessage(QStringLiteral("Aceptar"),
                         [this] { shot(QStringLiteral("09-gestor-aviso")); });
    script.add(
        [](QWidget* w) {
            auto* dialog = qobject_cast<TdlgGestorPedidos*>(w);
            return dialog && !dialog->processing();
        },
        [this](QWidget* w) {
            shot(QStringLiteral("10-gestor-enviado"));
            QTest::keyClick(w, Qt::Key_Escape);
        });

    openControls();
    // Sending all pending mail may take longer than a screen change.
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), 60000);
    QCOMPARE(physicians, QList<int>{2});
    QCOMPARE(script.answered, QStringList{QStringLiteral("Envíos pendientes enviados [Aceptar]")});
    // No modal window is left after Escape.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(CurrentMenu, QStringLiteral("MENU"));
}

void TestVisita::forwardedToTheServer()
{
    if (!forwarding())
        QSKIP("the kiosk forwards only in the run with CORVANA_VISITA_REENVIO");
    QVERIFY(current<TformMenu>());
    // The whole visit went on with the server down.
    QVERIFY(m_window->findChild<Forwarder*>());
    // The forwarder keeps failing while the server is down.
    QTRY_VERIFY(m_window->findChild<Forwarder*>()->status().failing);

    // Lucía asked for the monograph and three references, Tomás for two.
    const QString allWaiting =
        QStringLiteral("Esperan para reenviarse al servidor: 2 médicos y 6 pedidos.");
    QStringList waiting;
    QStringList contact;
    bool sendOffered = true;
    DialogScript script;
    // One step does everything inside the dialog; if the dialog has no forwarding panel, the act
    // does nothing.
    script.add([](QWidget* w) { return qobject_cast<TdlgGestorPedidos*>(w) != nullptr; },
               [&](QWidget* w) {
                   auto* dialog = static_cast<TdlgGestorPedidos*>(w);
                   ForwardPanel* panel = dialog->pnlReenvio();
                   if (!panel)
                       return;
                   // The forwarding kiosk is not expected to offer its own send button.
                   sendOffered = dialog->suiButton1()->isVisible();
                   // As counted by the forwarder's latest try, a second ago at most.
                   QTRY_COMPARE_WITH_TIMEOUT(panel->lblPendientes()->text(), allWaiting, 20000);
                   waiting << panel->lblPendientes()->text();
                   shot(QStringLiteral("08-gestor-reenvio"));
                   // The server comes up; the operator does not wait for the next try.
                   QVERIFY(m_shared.up());
                   QTest::mouseClick(panel->btnReenviar(), Qt::LeftButton);
                   QTRY_COMPARE_WITH_TIMEOUT(panel->lblPendientes()->text(),
                                             QStringLiteral("No queda nada por reenviar al "
                                                            "servidor."),
                                             60000);
                   waiting << panel->lblPendientes()->text();
                   contact << panel->lblContacto()->text();
                   shot(QStringLiteral("09-gestor-reenviado"));
                   QTest::keyClick(w, Qt::Key_Escape);
               });
    openControls();
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), 90000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(!sendOffered);
    QCOMPARE(waiting,
             (QStringList{allWaiting, QStringLiteral("No queda nada por reenviar al servidor.")}));
    QCOMPARE(contact.size(), 1);
    QVERIFY2(contact.first().startsWith(QStringLiteral("Último contacto con el servidor: ")),
             qPrintable(contact.first()));
    // The kiosk mailed nothing.
    QVERIFY(m_server.messages().isEmpty());

    // On the server, each physician and each order once; its dispatcher
    // mails them, and a second run finds nothing left.
    int physicians = 0;
    // Each order comes back as one "|"-joined line holding the physician's address and its state.
    const QStringList before = m_shared.orders(&physicians);
    QCOMPARE(physicians, 2);
    QCOMPARE(before.size(), 6);
    QCOMPARE(before.filter(QStringLiteral("|pendiente")).size(), 6);
    QString output;
    // The dispatcher exits with 0 and reports reaching the second of two physicians.
    QCOMPARE(m_shared.dispatch(m_dir.path(), &output), 0);
    QVERIFY2(output.contains(QStringLiteral("Médico 2 de 2")), qPrintable(output));
    QCOMPARE(m_server.messages().size(), 4);
    // A second run exits with 0 too, and the server still holds only 4 messages.
    QCOMPARE(m_shared.dispatch(m_dir.path(), &output), 0);
    QCOMPARE(m_server.messages().size(), 4);
    const QStringList after = m_shared.orders(&physicians);
    QCOMPARE(physicians, 2);
    QCOMPARE(after.filter(QStringLiteral("|enviado")).size(), 6);
    QCOMPARE(after.filter(kPhysicianEMail + QStringLiteral("|")).size(), 4);
    QCOMPARE(after.filter(kSecondEMail + QStringLiteral("|")).size(), 2);
}

// Reads the kiosk's own SQLite file through a separate named connection while the program still
// runs.
void TestVisita::databaseRowsAndMails()
{
    const QString fullName = QStringLiteral("Lucía Peña Ibáñez");
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("visita"));
        db.setDatabaseName(m_dir.filePath(QStringLiteral("KMX/ORDERS.DB")));
        QVERIFY(db.open());
        QSqlQuery users(db);
        QVERIFY(users.exec(QStringLiteral("SELECT IdUsuario, Nombre, Apellido1, Apellido2, Email, "
                                          "especialidad, Provincia, Firma FROM Usuarios")));
        QVERIFY(users.next());
        const QVariant id = users.value(0);
        QCOMPARE(users.value(1).toString(), QStringLiteral("Lucía"));
        QCOMPARE(users.value(2).toString(), QStringLiteral("Peña"));
        QCOMPARE(users.value(3).toString(), QStringLiteral("Ibáñez"));
        QCOMPARE(users.value(4).toString(), kPhysicianEMail);
        QCOMPARE(users.value(5).toString(), m_especialidad);
        QCOMPARE(users.value(6).toString(), m_provincia);
        // The signature decodes to the drawing: blue strokes on white.
        const std::optional<QImage> firma = ReadSignature(users.value(7));
        QVERIFY(firma && !firma->isNull());
        QCOMPARE(firma->size(), m_signature.size());
        int blue = 0;
        for (int y = 0; y < firma->height(); ++y) {
            for (int x = 0; x < firma->width(); ++x) {
                const QColor c = firma->pixelColor(x, y);
                // Counts pixels with blue above 150 and red and green below 100; more than 300 are
                // required.
                if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
                    ++blue;
            }
        }
        QVERIFY2(blue > 300, qPrintable(QString::number(blue)));
        // The second physician has a row of his own.
        QVERIFY(users.next());
        const QVariant secondId = users.value(0);
        QCOMPARE(users.value(4).toString(), kSecondEMail);
        QVERIFY(!users.next());

        // The orders in list order, all sent in this run.
        QSqlQuery orders(db);
        QVERIFY(orders.prepare(QStringLiteral(
            "SELECT Pedido, Enviado, Fecha FROM Orders WHERE idUsuario = ? ORDER BY IdOrder")));
        // The same prepared query runs again below with the second physician's id.
        orders.addBindValue(id);
        QVERIFY(orders.exec());
        QStringList texts;
        while (orders.next()) {
            texts.append(orders.value(0).toString());
            // A forwarding kiosk leaves them to the server.
            QCOMPARE(orders.value(1).toBool(), !forwarding());
            if (forwarding())
                continue;
            const QDateTime fecha = orders.value(2).toDateTime();
            QVERIFY2(fecha >= m_started && fecha <= QDateTime::currentDateTime(),
                     qPrintable(orders.value(2).toString()));
        }
        // The monograph, then references 1, 3 and 5 in list order.
        QCOMPARE(texts, QStringList{kMonograph} + kReferences);

        // His orders are his own: the monograph and reference 2, sent.
        orders.addBindValue(secondId);
        QVERIFY(orders.exec());
        texts.clear();
        while (orders.next()) {
            texts.append(orders.value(0).toString());
            QCOMPARE(orders.value(1).toBool(), !forwarding());
        }
        QCOMPARE(texts, (QStringList{kMonograph, m_secondReference}));

        // Each accepted the sample's consent text, the promotional tick left alone.
        QSqlQuery consents(db);
        // One consent row per physician, in registration order; Comunicaciones is 0 and the time
        // text ends in "Z".
        QVERIFY(consents.exec(QStringLiteral("SELECT IdUsuario, Version, Comunicaciones, Momento "
                                             "FROM Consentimientos ORDER BY IdConsentimiento")));
        for (const QVariant& user : {id, secondId}) {
            QVERIFY(consents.next());
            QCOMPARE(consents.value(0), user);
            QCOMPARE(consents.value(1).toString(), QStringLiteral("2026-01"));
            QCOMPARE(consents.value(2).toInt(), 0);
            QVERIFY(consents.value(3).toString().endsWith(u'Z'));
        }
        QVERIFY(!consents.next());
    }
    // Removed after the block, once no QSqlDatabase handle to the connection is left.
    QSqlDatabase::removeDatabase(QStringLiteral("visita"));

    // Two mails for each physician, each over one authenticated connection,
    // the references first; Lucía Peña comes before Tomás Zamora.
    const QList<QJsonObject> all = m_server.messages();
    // Four messages: two for each physician.
    QCOMPARE(all.size(), 4);
    const QList<QJsonObject> mails = all.mid(0, 2);
    // The second physician's two mails share one SMTP session.
    QCOMPARE(all[2].value("session"), all[3].value("session"));
    QStringList second;
    for (const QJsonValue& value : all[3].value("rcpt_tos").toArray())
        second.append(value.toString());
    // The fourth message goes to the second physician and the delegate, the addressing of a
    // documents mail.
    QCOMPARE(second, (QStringList{kSecondEMail, kDelegadoEMail}));
    const QString secondBody = all[2].value("body").toString();
    // The third message lists his reference and none of the first physician's.
    QVERIFY2(secondBody.contains(QStringLiteral("- ") + m_secondReference) &&
                 !secondBody.contains(kReferences[0]) && secondBody.contains("Tomás Zamora Rey"),
             qPrintable(secondBody));
    QCOMPARE(mails[0].value("session"), mails[1].value("session"));
    // Addresses come back as arrays of [name, address] pairs; this builds a list of one.
    auto pair = [](const QString& name, const QString& address) {
        return QJsonArray{QJsonArray{name, address}};
    };
    for (const QJsonObject& mail : mails) {
        QVERIFY2(!mail.contains("parse_error"), qPrintable(mail.value("parse_error").toString()));
        QVERIFY(mail.value("authenticated").toBool());
        QCOMPARE(mail.value("headers").toObject().value("subject").toArray().first().toString(),
                 QStringLiteral("Solicitud de información sobre Verolax"));
        QCOMPARE(mail.value("mail_from").toString(),
                 QStringLiteral("visita.medica@laboratorios-aldana.es"));
        QCOMPARE(mail.value("addresses").toObject().value("cc").toArray(),
                 pair(QStringLiteral("Laura Méndez"), kDelegadoEMail));
        QCOMPARE(mail.value("addresses").toObject().value("reply-to").toArray(),
                 pair(QString(), kPhysicianEMail));
    }

    const QJsonObject references = mails[0];
    QStringList recipients;
    for (const QJsonValue& value : references.value("rcpt_tos").toArray())
        recipients.append(value.toString());
    // The references mail reaches the two fixed recipients and the delegate.
    QCOMPARE(recipients, (QStringList{kInfoEMail, kCcEMail, kDelegadoEMail}));
    QCOMPARE(references.value("addresses").toObject().value("to").toArray(),
             (QJsonArray{QJsonArray{QStringLiteral("Información Médica Aldana"), kInfoEMail},
                         QJsonArray{QStringLiteral("Delegación comercial"), kCcEMail}}));
    QCOMPARE(references.value("addresses").toObject().value("from").toArray(),
             pair(fullName, QStringLiteral("visita.medica@laboratorios-aldana.es")));
    const QString body = references.value("body").toString();
    QString listed;
    // Each reference is written as "- " plus its text and two newlines, in list order.
    for (const QString& reference : kReferences)
        listed += QStringLiteral("- ") + reference + QStringLiteral("\n\n");
    QVERIFY2(body.contains(QStringLiteral("Solicito recibir la siguientes referencias "
                                          "bibliográficas a texto completo: \n\n") +
                           listed + QStringLiteral("Reciban un cordial saludo,")),
             qPrintable(body));
    QVERIFY2(body.contains(fullName) && body.contains(m_especialidad), qPrintable(body));
    // The monograph is left out of the references mail.
    QVERIFY(!body.contains(kMonograph));
    QVERIFY(references.value("attachments").toArray().isEmpty());

    const QJsonObject documents = mails[1];
    recipients.clear();
    for (const QJsonValue& value : documents.value("rcpt_tos").toArray())
        recipients.append(value.toString());
    // The documents mail goes to the physician, with a copy to the delegate.
    QCOMPARE(recipients, (QStringList{kPhysicianEMail, kDelegadoEMail}));
    QCOMPARE(documents.value("addresses").toObject().value("to").toArray(),
             pair(fullName, kPhysicianEMail));
    const QString documentsBody = documents.value("body").toString();
    QVERIFY2(documentsBody.contains(QStringLiteral("Adjunto información adicional sobre Verolax: "
                                                   "\n\n- ") +
                                    kMonograph + QStringLiteral("\n\nReciba un cordial saludo,")),
             qPrintable(documentsBody));
    QVERIFY2(documentsBody.contains(QStringLiteral("Laura Méndez")), qPrintable(documentsBody));
    const QJsonArray attachments = documents.value("attachments").toArray();
    QCOMPARE(attachments.size(), 1);
    const QJsonObject pdf = attachments.first().toObject();
    QCOMPARE(pdf.value("filename").toString(), QStringLiteral("monoVerolax.pdf"));
    QFile monograph(m_dir.filePath(QStringLiteral("DAT/monoVerolax.pdf")));
    QVERIFY(monograph.open(QIODevice::ReadOnly));
    const QByteArray data = QByteArray::fromBase64(pdf.value("data").toString().toLatin1());
    QVERIFY(data.startsWith("%PDF"));
    // The attachment decodes to the exact bytes of the monograph PDF in the program folder.
    QCOMPARE(data, monograph.readAll());
}

void TestVisita::quit()
{
    QVERIFY(current<TformMenu>());
    QVERIFY(mainMenuShows(QStringLiteral("[data-orden=ONQUIT]")));
    DialogScript script;
    // "Sí" confirms the exit.
    script.answerMessage(QStringLiteral("Sí"), [this] { shot(QStringLiteral("11-salir")); });
    pressOnMainMenu(QStringLiteral("[data-orden=ONQUIT]"), QStringLiteral("ONQUIT"), QString());
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), kScreenTimeout);
    QCOMPARE(script.answered,
             QStringList{QStringLiteral("¿Está seguro de salir de Verolax? [Sí|No]")});
    // The exit reaches the terminate hook once.
    QTRY_COMPARE(m_terminations, 1);
}

void TestVisita::analyticsOfTheVisits()
{
    // The program ends: its last events are written as it goes.
    m_window.reset();
    dmDatos = nullptr;
    QStringList kinds;
    QString everything;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("eventos"));
        db.setDatabaseName(m_dir.filePath(QStringLiteral("KMX/ORDERS.DB")));
        QVERIFY(db.open());
        QSqlQuery rows(db);
        QVERIFY(rows.exec(QStringLiteral("SELECT * FROM Eventos")));
        while (rows.next()) {
            kinds.append(rows.value(QStringLiteral("Tipo")).toString() + QLatin1Char(' ') +
                         rows.value(QStringLiteral("Nombre")).toString());
            for (int i = 0; i < rows.record().count(); ++i)
                everything += rows.value(i).toString() + QLatin1Char('|');
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("eventos"));
    // At least two "inicio" events with empty names, one per physician's visit, plus an end of
    // request and the screens entered.
    QVERIFY2(kinds.count(QStringLiteral("inicio ")) >= 2, qPrintable(kinds.join(u',')));
    QVERIFY2(kinds.contains(QStringLiteral("fin pedido")), qPrintable(kinds.join(u',')));
    QVERIFY2(kinds.contains(QStringLiteral("pantalla REGISTRO")), qPrintable(kinds.join(u',')));
    QVERIFY2(!kinds.filter(QRegularExpression(QStringLiteral("^pantalla OPCION"))).isEmpty(),
             qPrintable(kinds.join(u',')));
    // No column of any event holds a physician's name, address or domain, in any letter case.
    for (const QString& personal :
         {QStringLiteral("Lucía"), QStringLiteral("Peña"), QStringLiteral("lucia.pena"),
          QStringLiteral("tomas.zamora"), QStringLiteral("hospital-ejemplo")})
        QVERIFY2(!everything.contains(personal, Qt::CaseInsensitive), qPrintable(personal));
}

int main(int argc, char** argv)
{
    // Called before the application object exists; warmUp follows once it does.
    WebEngine::prepareProcess();
    CorvanaApplication app(argc, argv);
    CorvanaApplication::setApplicationName(QStringLiteral("Corvana"));
    CorvanaApplication::setApplicationDisplayName(QStringLiteral("Corvana"));
    // The style is set before any window is made, so every screen uses it.
    CorvanaApplication::setStyle(new HintStyle);
    WebEngine::warmUp();
    TestVisita test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_visita.moc"
