/*
 * Tests how the main window T_principal starts, moves between screens and handles exit requests,
 * using settings files written into a temporary folder. Before each test, init writes the XML
 * settings, a connection INI and an empty orders file. It then creates the data module, publishes
 * it through the global dmDatos, and swaps the message-box, termination and error-box hooks for
 * recorders, so that fatal texts, exit statuses and shown errors become lists and counters the
 * tests check. start() builds the window on that folder and shows it only if it started. Tests
 * then drive screens through the window or the global Engine and wait for the container's current
 * form.
 */
#include "app/Principal.h"
#include "controls/EffectsPanel.h"
#include "controls/ErrorBox.h"
#include "controls/KeyboardDock.h"
#include "controls/MessageBoxes.h"
#include "controls/MessageDialog.h"
#include "core/Globals.h"
#include "data/DmDatos.h"
#include "data/SqlDataSet.h"
#include "engine/LumoraEngine.h"
#include "screens/FormContainer.h"
#include "screens/FormEntrada.h"
#include "screens/FormEnvio.h"
#include "screens/FormMenu.h"
#include "screens/FormRegistro.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Settings template in which %1 is the version, %2 the short name and %3 the start-up transition.
// The envio background colour is deliberately not a number. Two tests patch this text by exact
// substring, so changing the inicializar tag or the first fondo element here quietly stops their
// replace calls from matching.
const char* kSettings =
    "<p><general><Version>%1</Version><Nombre Completo=\"Verolax\" Corto=\"%2\"/>"
    "<requerimientos><ordenador RAM=\"1\"/><pantalla ancho=\"320\" alto=\"240\" profundidad=\"1\"/>"
    "</requerimientos><drivers><flash version=\"0\"/></drivers><musica activar=\"no\"/></general>"
    "<interfaz><inicializar><ventana ancho=\"640\" alto=\"480\"/>"
    "<fondo color=\"$102030\" transicion=\"%3\" TransicionTiempo=\"0\"/><siguiente ID=\"ENTRADA\"/>"
    "</inicializar>"
    "<entrada><fondo color=\"$0000FF\" transicion=\"ALFA\" TransicionTiempo=\"0\"/></entrada>"
    "<menu><fondo color=\"$00FF00\"/></menu><envio><fondo color=\"no es color\"/></envio>"
    "<vademecum><fondo color=\"$FF0000\"/></vademecum><registro><fondo "
    "transicion=\"NINGUNA\"/></registro>"
    "</interfaz></p>";

} // namespace

class TestPrincipal final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsWithTheFirstScreen_data();
    void startsWithTheFirstScreen();
    void showScreenIgnoresCase_data();
    void showScreenIgnoresCase();
    void unknownNameKeepsTheScreen();
    void colourThatIsNotANumber();
    void durationThatIsNotANumberStillStarts();
    void keyboardSetting_data();
    void keyboardSetting();
    void exitQuestion_data();
    void exitQuestion();
    void closeRequestIsIgnored();
    void refusedStarts_data();
    void refusedStarts();

private:
    void writeSettings(const QString& version = QStringLiteral("1"),
                       const QString& shortName = QStringLiteral("Verolax"),
                       const QString& transition = QStringLiteral("ALFA"));
    std::unique_ptr<T_principal> start();

    // Lives as long as the test object, so every test function shares the same folder; init
    // rewrites the settings and INI each time with Truncate.
    QTemporaryDir m_dir;
    std::unique_ptr<TdmDatos> m_database;
    // Texts passed to the answer hook; refusedStarts expects exactly one per refused start.
    QStringList m_fatal;
    QStringList m_errors;
    int m_terminations = 0;
    // Stays -1 until the termination hook records a status.
    int m_status = -1;
};

void TestPrincipal::init()
{
    m_fatal.clear();
    m_errors.clear();
    m_terminations = 0;
    m_status = -1;
    // Records every question's text and always answers true, so no real box blocks the run.
    MessageBoxes::setAnswerHook([this](MessageBoxes::Kind, const QString& text) {
        m_fatal.append(text);
        return true;
    });
    // Counts termination requests instead of ending the process, so tests can keep inspecting the
    // window afterwards.
    MessageBoxes::setTerminateHook([this](int status) {
        ++m_terminations;
        m_status = status;
    });
    ErrorBox::setHook([this](const QString& text) { m_errors.append(text); });
    writeSettings();
    // QFile does not create folders, so KMX must exist before ORDERS.DB is opened.
    QDir().mkpath(m_dir.filePath(QStringLiteral("KMX")));
    QFile conf(m_dir.filePath(QStringLiteral("DAT/CONF.INI")));
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written with CRLF line ends, naming the SQLite provider and an empty data source.
    conf.write("[CONEXION]\r\nProvider=SQLite;\r\nData Source=;\r\n");
    conf.close();
    QFile orders(m_dir.filePath(QStringLiteral("KMX/ORDERS.DB")));
    // Append creates the orders file if it is missing and keeps any existing content; the file
    // closes when it goes out of scope.
    QVERIFY(orders.open(QIODevice::WriteOnly | QIODevice::Append));
    m_database = std::make_unique<TdmDatos>();
    // The stubbed file dialog returns an empty path, so no dialog can wait for a user.
    m_database->setFileDialog([](const QString&, const QString&) { return QString(); });
    // Must be set before start(), because the window reaches the data module through this global.
    dmDatos = m_database.get();
}

void TestPrincipal::cleanup()
{
    // Cleared before the module is destroyed, so the global never points at freed memory.
    dmDatos = nullptr;
    m_database.reset();
    MessageBoxes::setAnswerHook({});
    MessageBoxes::setTerminateHook({});
    ErrorBox::setHook({});
}

void TestPrincipal::writeSettings(const QString& version, const QString& shortName,
                                  const QString& transition)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("DAT")));
    QFile file(m_dir.filePath(QStringLiteral("DAT/SETTINGS.XML")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The three-argument arg fills %1 to %3 in one pass, so a short name containing "%3" is not
    // substituted again; an empty short name gives Corto="".
    file.write(QString::fromLatin1(kSettings).arg(version, shortName, transition).toUtf8());
}

std::unique_ptr<T_principal> TestPrincipal::start()
{
    auto window = std::make_unique<T_principal>(m_dir.path());
    // A refused start returns the window unshown, which lets refusedStarts check started() without
    // waiting for exposure.
    if (window->started()) {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the main window was not exposed");
    }
    return window;
}

void TestPrincipal::startsWithTheFirstScreen_data()
{
    QTest::addColumn<QString>("transition");
    QTest::newRow("after the show transition") << "ALFA";
    QTest::newRow("unknown word: shown as with NO") << "DESCONOCIDA";
}

void TestPrincipal::startsWithTheFirstScreen()
{
    QFETCH(QString, transition);
    writeSettings(QStringLiteral("1"), QStringLiteral("Verolax"), transition);
    const auto window = start();
    QVERIFY(window->started());
    // The program folder is recorded with a trailing slash added to the given path.
    QCOMPARE(ProgramFolder, m_dir.path() + QLatin1Char('/'));
    QCOMPARE(window->windowTitle(), QStringLiteral("Verolax"));
    // QTRY because the first screen appears only after start-up and its transition run from the
    // event loop.
    QTRY_VERIFY(qobject_cast<TformEntrada*>(window->contenedor()->currentForm()));
    QCOMPARE(CurrentMenu, QStringLiteral("MENU"));
    QVERIFY(CurrentRequest);
    // Showing the intro configured and opened the database.
    QVERIFY(m_database->dbUsuarios()->isOpen());
    QVERIFY(m_database->dbPedidos()->isOpen());
    // 640x480 comes from the ventana element of the settings.
    QCOMPARE(window->contenedor()->size(), QSize(640, 480));
    // The intro's creation set its colour, its preparation ran with the transition.
    auto* intro = static_cast<TformEntrada*>(window->contenedor()->currentForm());
    // The entrada background $0000FF becomes pure blue.
    QCOMPARE(intro->fondo()->color(), QColor(0, 0, 255));
    QVERIFY(m_errors.isEmpty());
}

void TestPrincipal::showScreenIgnoresCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::newRow("Menu") << "Menu"
                          << "TformMenu";
    QTest::newRow("menu") << "menu"
                          << "TformMenu";
    QTest::newRow("ENVIO") << "ENVIO"
                           << "TformEnvio";
    QTest::newRow("registro") << "registro"
                              << "TformRegistro";
    QTest::newRow("Entrada") << "Entrada"
                             << "TformEntrada";
}

void TestPrincipal::showScreenIgnoresCase()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    const auto window = start();
    QTRY_VERIFY(window->contenedor()->currentForm());
    // Navigates through the global engine, not ShowScreen, so the engine's name lookup is what is
    // tested.
    Engine->GoTo(name, 10);
    QTRY_COMPARE(
        QString::fromLatin1(window->contenedor()->currentForm()->metaObject()->className()),
        className);
    // Once the expected class is current, no transition may still be running.
    QVERIFY(!window->contenedor()->isTransitionRunning());
    if (className == QLatin1String("TformEntrada")) {
        // A second intro configures and opens the database again, without errors.
        QVERIFY(m_errors.isEmpty());
        QVERIFY(m_database->dbUsuarios()->isOpen());
    }
}

void TestPrincipal::unknownNameKeepsTheScreen()
{
    const auto window = start();
    QTRY_VERIFY(window->contenedor()->currentForm());
    QWidget* intro = window->contenedor()->currentForm();
    window->ShowScreen(QStringLiteral("LOGIN"));
    window->ShowScreen(QStringLiteral("_ANTERIOR"));
    // Neither name matches a configured screen, so the very same intro widget must still be
    // current.
    QCOMPARE(window->contenedor()->currentForm(), intro);
}

void TestPrincipal::colourThatIsNotANumber()
{
    const auto window = start();
    QTRY_VERIFY(window->contenedor()->currentForm());
    window->ShowScreen(QStringLiteral("ENVIO"));
    QTRY_VERIFY(qobject_cast<TformEnvio*>(window->contenedor()->currentForm()));
    // Exactly one error, raised by the envio background "no es color" when that screen is shown.
    QCOMPARE(m_errors, QStringList{QStringLiteral("'no es color' no es un valor entero válido")});
}

void TestPrincipal::durationThatIsNotANumberStillStarts()
{
    QFile file(m_dir.filePath(QStringLiteral("DAT/SETTINGS.XML")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray xml = file.readAll();
    file.close();
    // Matches only the default ALFA transition that init wrote; with TransicionTiempo "2s" the
    // start must still succeed while reporting one error.
    xml.replace("<fondo color=\"$102030\" transicion=\"ALFA\" TransicionTiempo=\"0\"",
                "<fondo color=\"$102030\" transicion=\"ALFA\" TransicionTiempo=\"2s\"");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml);
    file.close();
    const auto window = start();
    QVERIFY(window->started());
    QTRY_VERIFY(qobject_cast<TformEntrada*>(window->contenedor()->currentForm()));
    QCOMPARE(m_errors, QStringList{QStringLiteral("'2s' no es un valor entero válido")});
    m_errors.clear();
}

void TestPrincipal::keyboardSetting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("touchScreen");
    QTest::addColumn<bool>("offered");
    QTest::newRow("SI") << "SI" << false << true;
    QTest::newRow("NO") << "no" << false << false;
    QTest::newRow("AUTO without a touch screen") << "AUTO" << false << false;
    QTest::newRow("unknown word: AUTO") << "TACTIL" << false << false;
    QTest::newRow("not given: AUTO") << "" << false << false;
    // Last: the touch screen stays for the rest of the run.
    QTest::newRow("AUTO with a touch screen") << "AUTO" << true << true;
    QTest::newRow("NO with a touch screen") << "NO" << true << false;
}

void TestPrincipal::keyboardSetting()
{
    QFETCH(QString, value);
    QFETCH(bool, touchScreen);
    QFETCH(bool, offered);
    // A touch device cannot be removed for the rest of the process, which is why the touch rows
    // come last in the data table.
    if (touchScreen)
        QTest::createTouchDevice();
    QCOMPARE(KeyboardDock::TouchScreenPresent(), touchScreen);
    QFile file(m_dir.filePath(QStringLiteral("DAT/SETTINGS.XML")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray xml = file.readAll();
    file.close();
    // Adds the keyboard attribute to the inicializar element; the empty row writes
    // TecladoEnPantalla="", which must behave like AUTO.
    xml.replace("<inicializar>",
                QStringLiteral("<inicializar TecladoEnPantalla=\"%1\">").arg(value).toUtf8());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml);
    file.close();
    const auto window = start();
    QVERIFY(window->started());
    QCOMPARE(window->keyboardDock()->isEnabled(), offered);
    // A word it does not know is no error for the visitor to see.
    QVERIFY(m_errors.isEmpty());
}

void TestPrincipal::exitQuestion_data()
{
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("terminations");
    // Button 0 is Sí and button 1 is No; the question text ends with the short name, even when
    // that name is empty.
    QTest::newRow("Sí ends") << "Verolax" << 0 << "¿Está seguro de salir de Verolax?" << 1;
    QTest::newRow("No stays") << "Verolax" << 1 << "¿Está seguro de salir de Verolax?" << 0;
    QTest::newRow("no short name") << "" << 1 << "¿Está seguro de salir de ?" << 0;
}

void TestPrincipal::exitQuestion()
{
    QFETCH(QString, shortName);
    QFETCH(int, button);
    QFETCH(QString, text);
    QFETCH(int, terminations);
    writeSettings(QStringLiteral("1"), shortName);
    const auto window = start();
    QTRY_VERIFY(window->contenedor()->currentForm());
    QWidget* intro = window->contenedor()->currentForm();
    MessageDialog* dialog = window->dlgMensaje();
    QString asked;
    // Answer the dialog once its modal loop shows it.
    QTimer answer;
    // Polls every 5 ms, because the dialog only becomes visible inside its own modal loop.
    answer.setInterval(5);
    // Using the dialog as context drops the connection if the dialog is destroyed; the lambda
    // captures locals by reference, which stay alive because the QTRY waits below run first.
    connect(&answer, &QTimer::timeout, dialog, [&] {
        if (!dialog->isVisible())
            return;
        answer.stop();
        asked = dialog->text();
        QCOMPARE(dialog->buttonCaption(0), QStringLiteral("Sí"));
        QCOMPARE(dialog->buttonCaption(1), QStringLiteral("No"));
        dialog->button(button)->click();
    });
    answer.start();
    Engine->GoTo(QStringLiteral("Salir"), 10);
    QTRY_COMPARE(asked, text);
    // Because the termination hook only records, a Sí answer leaves the intro screen current,
    // which the next comparison checks.
    QTRY_COMPARE(m_terminations, terminations);
    QCOMPARE(window->contenedor()->currentForm(), intro);
    // Only the answer "Sí" lets the window close, with the status that tells
    // a kiosk session the visitor chose to leave.
    if (terminations) {
        QCOMPARE(m_status, T_principal::kExitAnswered);
        QVERIFY(window->close());
    } else {
        QVERIFY(!window->close());
    }
}

void TestPrincipal::closeRequestIsIgnored()
{
    const auto window = start();
    QTRY_VERIFY(window->contenedor()->currentForm());
    // The way a window manager's request (Alt+F4, the title bar's cross)
    // arrives, and the widget's own.
    QVERIFY(window->windowHandle());
    // QWindow::close returns false when the widget rejects the close event.
    QVERIFY(!window->windowHandle()->close());
    QVERIFY(!window->close());
    // Delivers anything still queued before checking that the window stayed visible and the engine
    // still exists.
    QCoreApplication::processEvents();
    QVERIFY(window->isVisible());
    QCOMPARE(m_terminations, 0);
    QVERIFY(Engine);
}

void TestPrincipal::refusedStarts_data()
{
    QTest::addColumn<bool>("removeSettings");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("message");
    // A settings version of 2 is refused, and the fatal text must contain the given fragment.
    QTest::newRow("version 2") << false << "2"
                               << "Versión incorrecta de Orvel";
    QTest::newRow("no settings document") << true << "1"
                                          << "SETTINGS.XML";
}

void TestPrincipal::refusedStarts()
{
    QFETCH(bool, removeSettings);
    QFETCH(QString, version);
    QFETCH(QString, message);
    writeSettings(version);
    if (removeSettings)
        QFile::remove(m_dir.filePath(QStringLiteral("DAT/SETTINGS.XML")));
    const auto window = start();
    QVERIFY(!window->started());
    QCOMPARE(m_fatal.size(), 1);
    QVERIFY2(m_fatal[0].contains(message), qPrintable(m_fatal[0]));
    QCOMPARE(m_terminations, 1);
    // A refused start reports kStartFailed to the termination hook, not the exit-answer status.
    QCOMPARE(m_status, MessageBoxes::kStartFailed);
}

// QTEST_MAIN creates the application, and the moc include is needed because Q_OBJECT is declared
// in this .cpp file.
QTEST_MAIN(TestPrincipal)
#include "tst_principal.moc"
