// A visit left alone ends by itself: with one second of "Inactividad" and
// one of "AvisoInactividad", and transitions of no time, the main window is
// driven with synthesised input and the movie's commands, and the notice
// "¿Sigue ahí?" is answered or left alone.

#include "support/MainWindowStart.h"
#include "support/SilentSoundServer.h"

#include "app/Principal.h"
#include "controls/ErrorBox.h"
#include "controls/GlimButton.h"
#include "controls/HtmlCheckList.h"
#include "controls/IdleNotice.h"
#include "controls/MessageBoxes.h"
#include "controls/MessageDialog.h"
#include "core/Globals.h"
#include "data/CorvanaOrder.h"
#include "data/DmDatos.h"
#include "engine/LumoraEngine.h"
#include "movie/MediaPlayer.h"
#include "movie/MoviePlayer.h"
#include "movie/WebEngine.h"
#include "operator/OperatorCode.h"
#include "screens/DlgGestorPedidos.h"
#include "screens/EntradaVideoPanel.h"
#include "screens/FormContainer.h"
#include "screens/FormEntrada.h"
#include "screens/FormEnvio.h"
#include "screens/FormMenu.h"
#include "screens/FormRegistro.h"
#include "screens/FrmCogerUsuario.h"
#include "screens/OperatorCodeDialog.h"
#include "screens/SignatureArea.h"
#include "support/TestPaths.h"
#include "visit/IdleWatch.h"
#include "visit/ScreensState.h"
#include "visit/Visit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <vector>

namespace {

// %1: the intro's media element.
const char* kSettings =
    "<p><general><Version>1</Version><Nombre Completo=\"Verolax\" Corto=\"Verolax\"/>"
    "<requerimientos><ordenador RAM=\"1\"/><pantalla ancho=\"320\" alto=\"240\" profundidad=\"1\"/>"
    "</requerimientos><drivers><flash version=\"0\"/></drivers><musica activar=\"no\"/></general>"
    "<interfaz><inicializar Inactividad=\"1\" AvisoInactividad=\"1\">"
    "<ventana ancho=\"1024\" alto=\"768\"/>"
    "<fondo color=\"$102030\" transicion=\"NO\"/><siguiente ID=\"ENTRADA\"/></inicializar>"
    "<entrada><fondo color=\"$0000FF\" transicion=\"NO\"/>"
    "<boton_saltar x=\"900\" y=\"700\" ancho=\"110\" alto=\"36\" Estado=\"Normal\"/>"
    "<media %1/><siguiente ID=\"MENU\"/></entrada>"
    "<menu><fondo color=\"$00FF00\" transicion=\"NO\"/>"
    "<flash_Menu x=\"0\" y=\"0\" ancho=\"1024\" alto=\"768\"/></menu>"
    "<envio><fondo color=\"$FFFFFF\" transicion=\"NO\"/>"
    "<lista_Pedido x=\"72\" y=\"150\" ancho=\"880\" alto=\"500\" color=\"$FFFFFF\" "
    "colorTexto=\"$000000\"/>"
    "<boton_Enviar x=\"752\" y=\"680\" ancho=\"200\" alto=\"48\" Estado=\"Normal\"/></envio>"
    "<vademecum><fondo color=\"$FFFFFF\"/></vademecum>"
    "<registro><fondo transicion=\"NO\"/>"
    "<boton_Guardar x=\"450\" y=\"640\" ancho=\"150\" alto=\"40\" Estado=\"Normal\"/>"
    "<EDIT_NOMBRE x=\"100\" y=\"100\" ancho=\"300\" alto=\"28\"/>"
    "<EDIT_APELLIDO1 x=\"100\" y=\"140\" ancho=\"300\" alto=\"28\"/>"
    "<EDIT_APELLIDO2 x=\"100\" y=\"180\" ancho=\"300\" alto=\"28\"/>"
    "<EDIT_EMAIL x=\"100\" y=\"220\" ancho=\"300\" alto=\"28\"/>"
    "<CMB_ESPECIALIDAD x=\"500\" y=\"100\" ancho=\"300\" alto=\"28\"/>"
    "<CMB_PROVINCIA x=\"500\" y=\"140\" ancho=\"300\" alto=\"28\"/></registro>"
    "</interfaz></p>";

// Media attributes for the intro, filled in as %1 of kSettings' entrada element. Here the intro
// has no media.
const char* kNoIntro = "tipo=\"ninguno\"";
// A small video intro; init copies the file into the temporary folder.
const char* kVideo =
    "tipo=\"video\" x=\"0\" y=\"0\" ancho=\"320\" alto=\"240\" archivo=\"intro.webm\"";
// A movie intro: an HTML page shown with tipo flash, also copied by init.
const char* kMovie =
    "tipo=\"flash\" x=\"0\" y=\"0\" ancho=\"400\" alto=\"300\" archivo=\"next.html\"";

// An upper bound for any wait on a visit to end. start() checks that the settings give one second
// of idle and one of warning.
constexpr int kVisitTimeout = 15000;

} // namespace

class TestInactividad final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void visitEndsByItself_data();
    void visitEndsByItself();
    void continuarKeepsEverything();
    void operatorDialogIsNeverInterrupted();
    void exitQuestionIsNeverInterrupted();
    void attractLoop_data();
    void attractLoop();
    void renewsWhileNoOneIsThere();

private:
    void writeFile(const QString& relative, const QByteArray& bytes);
    void start(const char* media = kNoIntro);
    void goTo(const QString& screen);
    template <typename Form> Form* current() const
    {
        return qobject_cast<Form*>(m_window->contenedor()->currentForm());
    }
    TformRegistro* fillRegistration();
    // The main menu, with someone at the kiosk.
    TformMenu* menuWithAVisitor();
    int rows(const QString& table) const;
    bool noticeShown() const;
    // Acts once, from the event loop, on the first modal window the match
    // accepts: the test itself waits in the modal window's caller.
    void whenModal(const std::function<bool(QWidget*)>& match,
                   const std::function<void(QWidget*)>& act);
    // Waits until the visit has ended and the intro is on display again.
    bool backAtTheIntro() const;

    // Drives whenModal. It is stopped first in cleanup, so no poll runs after the window is gone.
    QTimer m_modalPoll;
    // Started once for the whole run, in initTestCase.
    SilentSoundServer m_sound;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TdmDatos> m_database;
    std::unique_ptr<T_principal> m_window;
    // Every text the error and question hooks received. Several tests require it to be empty at
    // the end.
    QStringList m_errors;
    // Counts calls to the terminate hook; the exit question test expects none.
    int m_terminations = 0;
};

void TestInactividad::initTestCase()
{
    QVERIFY(m_sound.start());
}

void TestInactividad::init()
{
    // Reset for every test function, since data rows reuse the same object.
    m_errors.clear();
    m_terminations = 0;
    ResetScreensState();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The hooks replace the real boxes: errors are collected, every question is recorded and
    // answered true, and termination is only counted.
    ErrorBox::setHook([this](const QString& text) { m_errors.append(text); });
    MessageBoxes::setAnswerHook([this](MessageBoxes::Kind, const QString& text) {
        m_errors.append(text);
        return true;
    });
    MessageBoxes::setTerminateHook([this](int) { ++m_terminations; });
    writeFile(QStringLiteral("DAT/CONF.INI"),
              "[CONEXION]\r\nProvider=SQLite;\r\nData Source=;\r\n");
    // An empty orders database file; rows() opens this same path.
    writeFile(QStringLiteral("KMX/ORDERS.DB"), QByteArray());
    writeFile(QStringLiteral("DAT/ESPECIALIDADES.TXT"), "Cardiología\r\nDigestivo\r\n");
    writeFile(QStringLiteral("DAT/PROVINCIAS.TXT"), "Madrid\r\nSoria\r\n");
    // The intro folder holds both files that kVideo and kMovie name.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("DAT/interfaz/entrada"))));
    QVERIFY(QFile::copy((testpaths::testDataDir() + QStringLiteral("/movie/short.webm")),
                        m_dir->filePath(QStringLiteral("DAT/interfaz/entrada/intro.webm"))));
    QVERIFY(QFile::copy((testpaths::testDataDir() + QStringLiteral("/entrada/next.html")),
                        m_dir->filePath(QStringLiteral("DAT/interfaz/entrada/next.html"))));
    m_database = std::make_unique<TdmDatos>();
    // The file dialog returns an empty path at once, so nothing waits on a real dialog.
    m_database->setFileDialog([](const QString&, const QString&) { return QString(); });
    // The global points at this data object until cleanup clears it, which happens before the
    // object is freed.
    dmDatos = m_database.get();
}

void TestInactividad::cleanup()
{
    // The teardown order matters. The poll stops first. The window goes before the data object the
    // global points at. The folder goes last, since the database file lives in it.
    m_modalPoll.stop();
    m_window.reset();
    dmDatos = nullptr;
    m_database.reset();
    // Drops the connection rows() added, so the next test can add it afresh.
    QSqlDatabase::removeDatabase(QStringLiteral("inactividad-check"));
    ErrorBox::setHook({});
    MessageBoxes::setAnswerHook({});
    MessageBoxes::setTerminateHook({});
    ResetScreensState();
    m_dir.reset();
}

void TestInactividad::writeFile(const QString& relative, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(relative);
    // Parent folders are created, so callers can pass nested paths such as DAT/CONF.INI.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void TestInactividad::start(const char* media)
{
    // The intro's media fills %1, and the settings are written before the window reads them.
    writeFile(QStringLiteral("DAT/SETTINGS.XML"),
              QString::fromLatin1(kSettings).arg(QLatin1String(media)).toUtf8());
    m_window = mainwindow::start(m_dir->path());
    QVERIFY(m_window);
    // Both times must read one second from the settings; every timed wait in the tests relies on
    // this.
    QCOMPARE(m_window->idleWatch()->times().idleSeconds, 1);
    QCOMPARE(m_window->idleWatch()->times().warningSeconds, 1);
    QTRY_VERIFY(current<TformEntrada>());
}

void TestInactividad::goTo(const QString& screen)
{
    Engine->GoTo(screen, 10);
    // The screen name comes from the form's class name: the first five characters are dropped and
    // the rest upper-cased. TformMenu becomes MENU, and TformRegistro becomes REGISTRO.
    QTRY_COMPARE(
        QString::fromLatin1(m_window->contenedor()->currentForm()->metaObject()->className())
            .mid(5)
            .toUpper(),
        screen);
    // Also waits for the transition to finish, so the next input reaches a settled form.
    QTRY_VERIFY(!m_window->contenedor()->isTransitionRunning());
}

TformRegistro* TestInactividad::fillRegistration()
{
    // As the menu leaves it: a section's references chosen, registration
    // asked for on the way to sending.
    CurrentRequest->LoadCatalogue(
        (testpaths::testDataDir() + QStringLiteral("/envio/seis/REFERENCIAS.XML")));
    // References 2 and 5 are chosen; continuarKeepsEverything expects exactly this list back.
    CurrentRequest->AddReferences(QStringLiteral("2,5"));
    // visitEndsByItself expects the end of the visit to clear this flag; continuarKeepsEverything
    // expects it kept.
    RegistrationCancelled = true;
    goTo(QStringLiteral("REGISTRO"));
    auto* form = current<TformRegistro>();
    QTest::keyClicks(form->edtNombre(), QStringLiteral("Lucia"));
    QTest::keyClicks(form->edtApellido1(), QStringLiteral("Pena"));
    QTest::keyClicks(form->edtEmail(), QStringLiteral("lucia@hospital.es"));
    SignatureArea* area = form->imgFirma();
    // A press, a move and a release draw one stroke, so SignatureDrawn reports true.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseMove(area, QPoint(200, 120));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(200, 120));
    return form;
}

TformMenu* TestInactividad::menuWithAVisitor()
{
    start();
    goTo(QStringLiteral("MENU"));
    TformMenu* menu = current<TformMenu>();
    if (menu)
        QTest::keyClick(menu, Qt::Key_Shift);
    return menu && m_window->idleWatch()->someoneThere() ? menu : nullptr;
}

int TestInactividad::rows(const QString& table) const
{
    const QString name = QStringLiteral("inactividad-check");
    // The named connection is reused across calls and removed in cleanup.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name)
                                                   : QSqlDatabase::addDatabase("QSQLITE", name);
    db.setDatabaseName(m_dir->filePath(QStringLiteral("KMX/ORDERS.DB")));
    // -1 when the file will not open or the query yields no row, which fails any count it is
    // compared with.
    if (!db.open())
        return -1;
    QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM ") + table, db);
    return query.next() ? query.value(0).toInt() : -1;
}

void TestInactividad::whenModal(const std::function<bool(QWidget*)>& match,
                                const std::function<void(QWidget*)>& act)
{
    // Disconnecting drops the previous call's lambda, so only one match is active at a time.
    m_modalPoll.disconnect();
    m_modalPoll.setInterval(20);
    // Every 20 ms the active modal widget is checked. match may run many times, but act runs once
    // and only after the timer is stopped, so a nested wait inside act cannot fire it again.
    connect(&m_modalPoll, &QTimer::timeout, this, [this, match, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // No modal, a hidden one or one the match refuses: polling simply continues.
        if (!modal || !modal->isVisible() || !match(modal))
            return;
        m_modalPoll.stop();
        act(modal);
    });
    m_modalPoll.start();
}

bool TestInactividad::noticeShown() const
{
    return m_window->idleNotice()->isShown();
}

bool TestInactividad::backAtTheIntro() const
{
    // The event loop keeps running while waiting, so the notice's countdown and the transition can
    // progress.
    return QTest::qWaitFor(
        [this] {
            return current<TformEntrada>() && !m_window->contenedor()->isTransitionRunning();
        },
        kVisitTimeout);
}

void TestInactividad::visitEndsByItself_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<int>("orders");
    // left names where the visit is abandoned; orders is the number of Orders rows expected
    // afterwards.
    QTest::newRow("registration typed and signed") << "registro" << 0;
    QTest::newRow("under the missing-data message") << "mensaje" << 0;
    QTest::newRow("in the user picker") << "selector" << 0;
    // Asked for the operator's code: the picker never opens.
    QTest::newRow("in the operator's code dialog") << "codigo" << 0;
    QTest::newRow("sending screen with new ticks") << "envio" << 0;
    // Stored and confirmed: only the message is left when the visit ends, and
    // the sending screen's own way back to the menu gives way to the intro.
    QTest::newRow("under the stored request's message") << "enviado" << 3;
}

void TestInactividad::visitEndsByItself()
{
    QFETCH(QString, left);
    QFETCH(int, orders);
    start();
    // One stored user exists before the visit. The count of 1 must still hold after it, whatever
    // was typed.
    m_database->SaveUser(0, [] {
        TRegistroKMX stored;
        stored.nombre = QStringLiteral("Luis");
        stored.apellido1 = QStringLiteral("Mora");
        stored.email = QStringLiteral("luis@example.es");
        return stored;
    }());
    QCOMPARE(rows(QStringLiteral("Usuarios")), 1);

    // Whatever is open when the notice comes, the notice lies over it.
    QPointer<QWidget> screen;
    QPointer<QWidget> dialog;
    // Filled in by the warningStarted handler, at the moment the notice comes.
    QWidget* modalAtWarning = nullptr;
    bool dialogOpenAtWarning = false;
    QString noticeText;
    QSignalSpy warnings(m_window->idleWatch(), &IdleWatch::warningStarted);
    // The visit's moments, as a listener without a screen hears them.
    QSignalSpy ended(m_window->visit(), &Visit::visitEnded);
    QSignalSpy nobody(m_window->visit(), &Visit::nobodyAtStand);
    // Records, as the warning starts, which modal is on top, whether the dialog this test left
    // open is still showing, and the notice's text.
    connect(m_window->idleWatch(), &IdleWatch::warningStarted, this, [&] {
        modalAtWarning = QApplication::activeModalWidget();
        dialogOpenAtWarning = dialog && dialog->isVisible();
        noticeText = m_window->idleNotice()->dialog()->textLabel()->text();
    });
    // Both envio and enviado start on the sending screen, with a registered physician and one
    // reference chosen.
    if (left.startsWith(QLatin1String("envi"))) {
        CurrentPhysician.email = QStringLiteral("luis@example.es");
        PhysicianRegistered = true;
        CurrentRequest->LoadCatalogue(
            (testpaths::testDataDir() + QStringLiteral("/envio/seis/REFERENCIAS.XML")));
        CurrentRequest->AddReferences(QStringLiteral("2"));
        goTo(QStringLiteral("ENVIO"));
        HtmlCheckList* list = current<TformEnvio>()->lstchkPedido();
        // Clicks inside the checkbox rectangle of item 3 to tick it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->checkRect(3).center());
        QVERIFY(list->checked(3));
        screen = current<TformEnvio>();
        if (left == QLatin1String("enviado")) {
            // This is set before the click because the click's handler shows the message modally
            // and waits. Only the poll can see the message; act records it and leaves it open.
            whenModal([this](QWidget* w) { return w == m_window->dlgMensaje(); },
                      [&dialog](QWidget* modal) { dialog = modal; });
            // The click returns only after the end of the visit has closed the message, so the
            // warning has already been emitted.
            QTest::mouseClick(current<TformEnvio>()->btnEnviar(), Qt::LeftButton);
            QCOMPARE(dialog.data(), m_window->dlgMensaje());
            QCOMPARE(m_window->dlgMensaje()->text(),
                     QStringLiteral("Petición almacenada correctamente"));
        }
    } else {
        TformRegistro* form = fillRegistration();
        QVERIFY(form->SignatureDrawn());
        screen = form;
        // The dialog's caller waits here until the end of the visit closes it.
        if (left == QLatin1String("mensaje")) {
            whenModal([this](QWidget* w) { return w == m_window->dlgMensaje(); },
                      [&dialog](QWidget* modal) { dialog = modal; });
            // Continuing without speciality and province: the message.
            QTest::mouseClick(form->btnContinuar(), Qt::LeftButton);
            // The message had been captured by the time the click returned.
            QCOMPARE(dialog.data(), m_window->dlgMensaje());
            QCOMPARE(m_window->dlgMensaje()->text(), TformRegistro::kMissingData);
        } else if (left == QLatin1String("selector")) {
            bool picker = false;
            whenModal([](QWidget* w) { return qobject_cast<TfrmCogerUsuario*>(w) != nullptr; },
                      [&](QWidget* modal) {
                          dialog = modal;
                          picker = true;
                      });
            // A double click on the name field opens the user picker modally.
            QTest::mouseDClick(form->edtNombre(), Qt::LeftButton);
            QVERIFY(picker);
            QVERIFY(!dialog); // freed by its caller once closed
        } else if (left == QLatin1String("codigo")) {
            // With an operator code stored in CONF.INI, the same double click asks for the code
            // first.
            OperatorCode::write(m_dir->filePath(QStringLiteral("DAT/CONF.INI")),
                                OperatorCode::hash(QStringLiteral("operador-2026")));
            bool asked = false;
            bool picker = false;
            whenModal(
                [&picker](QWidget* w) {
                    // match also notes whether a picker ever became modal. The code dialog was
                    // never answered, so no picker may appear.
                    picker = picker || qobject_cast<TfrmCogerUsuario*>(w) != nullptr;
                    return qobject_cast<OperatorCodeDialog*>(w) != nullptr;
                },
                [&](QWidget* modal) {
                    dialog = modal;
                    asked = true;
                });
            QTest::mouseDClick(form->edtNombre(), Qt::LeftButton);
            QVERIFY(asked);
            QVERIFY(!picker);
            QVERIFY(!dialog);
        }
    }

    // Left alone: the notice counts down, then the visit ends.
    QVERIFY(!warnings.isEmpty() || warnings.wait(kVisitTimeout));
    // The notice itself was the topmost modal when the warning started, above whatever dialog was
    // open.
    QCOMPARE(modalAtWarning, m_window->idleNotice()->dialog());
    // Only the cases that left a dialog open had it still showing under the notice; registro and
    // envio had none.
    QCOMPARE(dialogOpenAtWarning,
             left == QLatin1String("mensaje") || left == QLatin1String("selector") ||
                 left == QLatin1String("codigo") || left == QLatin1String("enviado"));
    // The question and the seconds left, one of one.
    QVERIFY(noticeText.contains(QStringLiteral("¿Sigue ahí?</span>")));
    // The countdown shows its single second.
    QVERIFY(noticeText.endsWith(QStringLiteral(">1</span>")));
    QCOMPARE(m_window->idleNotice()->dialog()->button(0)->text(), QStringLiteral("Continuar"));
    // With nobody answering, the countdown runs out and the visit ends at the intro.
    QVERIFY(backAtTheIntro());

    // The visit's screen was freed, so the QPointer now reads null.
    QVERIFY(!screen);
    QVERIFY(!noticeShown());
    QVERIFY(!dialog || !dialog->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    // The intro is back in its attract loop after the visit.
    QVERIFY(current<TformEntrada>()->attractLoop());
    // The empty screen history and the menu reset to MENU mean the next visit starts from scratch.
    QCOMPARE(Engine->ScreenHistory(), QStringList());
    QCOMPARE(CurrentMenu, QStringLiteral("MENU"));
    // Nothing of the visit is kept, nothing unconfirmed stored.
    QVERIFY(CurrentPhysician.email.isEmpty());
    QVERIFY(CurrentPhysician.nombre.isEmpty());
    QVERIFY(CurrentPhysician.firma.isEmpty());
    QVERIFY(!PhysicianRegistered);
    QVERIFY(!RegistrationCancelled);
    QVERIFY(CurrentRequest->pedido().isEmpty());
    QCOMPARE(rows(QStringLiteral("Usuarios")), 1);
    // Only a confirmed request leaves rows in Orders.
    QCOMPARE(rows(QStringLiteral("Orders")), orders);
    // Each visit ends once: a stored request ends it before it is left alone.
    QCOMPARE(ended.size(), 1);
    // Sent only in the case with a stored request; every other case ends as LeftAlone.
    QCOMPARE(ended.at(0).at(0).value<VisitEnd>(),
             left == QLatin1String("enviado") ? VisitEnd::Sent : VisitEnd::LeftAlone);
    // The stand is reported empty exactly once per ended visit.
    QCOMPARE(nobody.size(), 1);

    // The next physician finds an empty form (and takes his time).
    m_window->idleWatch()->setTimes({60, 1});
    // A click on the intro starts the next visit, which goes to the menu.
    QTest::mouseClick(current<TformEntrada>(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(current<TformMenu>());
    goTo(QStringLiteral("REGISTRO"));
    auto* form = current<TformRegistro>();
    QVERIFY(form->edtNombre()->text().isEmpty());
    QVERIFY(form->edtEmail()->text().isEmpty());
    QVERIFY(!form->SignatureDrawn());
    // Any error or question seen during the test fails it, with every text listed in the message.
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

void TestInactividad::continuarKeepsEverything()
{
    start();
    TformRegistro* form = fillRegistration();
    // Kept to compare with the signature after Continuar.
    const QImage signature = form->imgFirma()->bitmap();
    // With no further input, the registration form is left alone until the notice shows.
    QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), kVisitTimeout);
    QPushButton* continuar = m_window->idleNotice()->dialog()->button(0);
    QTest::mouseClick(continuar, Qt::LeftButton);
    QVERIFY(!noticeShown());
    // Both the notice and the watch's warning state are cleared.
    QVERIFY(!m_window->idleWatch()->warning());

    // The same form instance is still current: nothing was rebuilt.
    QCOMPARE(current<TformRegistro>(), form);
    QCOMPARE(form->edtNombre()->text(), QStringLiteral("Lucia"));
    QCOMPARE(form->edtApellido1()->text(), QStringLiteral("Pena"));
    QCOMPARE(form->edtEmail()->text(), QStringLiteral("lucia@hospital.es"));
    QVERIFY(form->SignatureDrawn());
    QCOMPARE(form->imgFirma()->bitmap(), signature);
    QVERIFY(RegistrationCancelled);
    QCOMPARE(CurrentRequest->pedido(), (QStringList{QStringLiteral("2"), QStringLiteral("5")}));
    QVERIFY(!Engine->GoTimer().isActive());

    // The visit is watched again: the Enter key answers the next notice too.
    QSignalSpy warnings(m_window->idleWatch(), &IdleWatch::warningStarted);
    QVERIFY(warnings.wait(kVisitTimeout));
    // Return on the notice dialog dismisses it just as the button does.
    QTest::keyClick(m_window->idleNotice()->dialog(), Qt::Key_Return);
    QVERIFY(!noticeShown());
    QCOMPARE(current<TformRegistro>(), form);
}

void TestInactividad::operatorDialogIsNeverInterrupted()
{
    TformMenu* menu = menuWithAVisitor();
    QVERIFY(menu);
    // Far longer than a period and its countdown: the operator works on.
    QSignalSpy warnings(m_window->idleWatch(), &IdleWatch::warningStarted);
    bool warnedWhileOpen = true;
    bool stillOpen = false;
    // act runs inside the poll while the dialog is modal. It waits 3.5 s for a warning, longer
    // than the one-second period plus its countdown, then rejects the dialog.
    whenModal([](QWidget* w) { return qobject_cast<TdlgGestorPedidos*>(w) != nullptr; },
              [&](QWidget* dispatcher) {
                  warnedWhileOpen = warnings.wait(3500);
                  stillOpen = dispatcher->isVisible();
                  static_cast<QDialog*>(dispatcher)->reject();
              });
    // The movie's command opens the dialog. The checks follow emit directly, because act ran
    // before emit returned.
    emit menu->flashMenu()->fsCommand(QStringLiteral("ONCONTROLES"), QString());
    // These start out opposite to what is expected, so a test whose act never ran fails here.
    QVERIFY(!warnedWhileOpen);
    QVERIFY(stillOpen);
    QCOMPARE(current<TformMenu>(), menu);

    // Closed, the visit it was part of ends as any other.
    QVERIFY(warnings.wait(kVisitTimeout));
    // Once closed, the usual warning and the end of the visit follow.
    QVERIFY(backAtTheIntro());
}

void TestInactividad::exitQuestionIsNeverInterrupted()
{
    TformMenu* menu = menuWithAVisitor();
    QVERIFY(menu);
    QSignalSpy warnings(m_window->idleWatch(), &IdleWatch::warningStarted);
    QString question;
    bool warnedWhileAsked = true;
    bool stillAsking = false;
    bool answered = false;
    whenModal([this](QWidget* w) { return w == m_window->dlgMensaje(); },
              [&](QWidget*) {
                  question = m_window->dlgMensaje()->text();
                  warnedWhileAsked = warnings.wait(3500);
                  stillAsking = m_window->dlgMensaje()->isVisible();
                  QTest::mouseClick(m_window->dlgMensaje()->button(1), Qt::LeftButton); // "No"
                  answered = true;
              });
    // Unlike the operator dialog, the answer is waited for with QTRY rather than assumed done when
    // emit returns.
    emit menu->flashMenu()->fsCommand(QStringLiteral("ONQUIT"), QString());
    QTRY_VERIFY(answered);
    QCOMPARE(question, QStringLiteral("¿Está seguro de salir de Verolax?"));
    QVERIFY(!warnedWhileAsked);
    QVERIFY(stillAsking);
    QTRY_VERIFY(!m_window->dlgMensaje()->isVisible());
    // Answering No must not reach the terminate hook.
    QCOMPARE(m_terminations, 0);
    QCOMPARE(current<TformMenu>(), menu);
}

void TestInactividad::attractLoop_data()
{
    QTest::addColumn<QString>("media");
    QTest::newRow("video") << QString::fromLatin1(kVideo);
    QTest::newRow("movie") << QString::fromLatin1(kMovie);
}

void TestInactividad::attractLoop()
{
    QFETCH(QString, media);
    // Kept in a local, so the pointer passed to start stays valid through the call.
    const QByteArray mediaBytes = media.toLatin1();
    start(mediaBytes.constData());
    // Nobody is there yet: the intro moves on, the menu waits for a visitor.
    QTRY_VERIFY_WITH_TIMEOUT(current<TformMenu>(), kVisitTimeout);
    // Reaching the menu by itself does not count as someone there; a key press does.
    QVERIFY(!m_window->idleWatch()->someoneThere());
    QTest::keyClick(current<TformMenu>(), Qt::Key_Shift);
    QVERIFY(m_window->idleWatch()->someoneThere());
    // That visitor, left alone, ends the visit back at the intro.
    QVERIFY(backAtTheIntro());

    // The intro is held here, so the checks below can tell that the same form keeps looping.
    TformEntrada* intro = current<TformEntrada>();
    QVERIFY(intro->attractLoop());
    QVERIFY(!m_window->idleWatch()->someoneThere());
    // A non-null flash() means the movie intro; otherwise the intro is the video.
    if (intro->flash()) {
        // Each time the movie would move on, it starts afresh.
        QSignalSpy commands(intro->flash(), &MoviePlayer::fsCommand);
        // Two commands mean the movie reached its move-on point twice and kept playing from the
        // start.
        QTRY_VERIFY_WITH_TIMEOUT(commands.size() >= 2, 60000);
        QVERIFY(intro->flash()->isPlaying());
    } else {
        // The video starts again at its end.
        int starts = 0;
        // Counts each switch to Playing; two switches mean the video restarted at least once.
        connect(intro->media(), &MediaPlayer::modeChanged, intro, [&starts](MediaMode mode) {
            if (mode == MediaMode::Playing)
                ++starts;
        });
        QTRY_VERIFY_WITH_TIMEOUT(starts >= 2, 60000);
        QVERIFY(intro->media()->isOpen());
    }
    QCOMPARE(current<TformEntrada>(), intro);
    QVERIFY(!Engine->GoTimer().isActive());

    // The first touch goes on as "Saltar" does, wherever it lands.
    QWidget* target = intro->flash() ? intro->flash()->findChild<QWebEngineView*>()->focusProxy()
                                     : static_cast<QWidget*>(intro->pnlVideo());
    // For the movie, the web view's focus proxy takes the click; otherwise the video panel does.
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(100, 100));
    QTRY_VERIFY(current<TformMenu>());
    // The history holds only ENTRADA, as after Saltar.
    QCOMPARE(Engine->ScreenHistory(), QStringList{QStringLiteral("ENTRADA")});
    QVERIFY(m_window->idleWatch()->someoneThere());
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

void TestInactividad::renewsWhileNoOneIsThere()
{
    TformMenu* menu = menuWithAVisitor();
    QVERIFY(menu);
    m_window->renewWhenIdle(1024 * 1024);
    QSignalSpy renewals(m_window.get(), &T_principal::renewalDue);
    // The first visit left alone notes the heap between visits.
    QVERIFY(backAtTheIntro());
    // The first visit that ends by itself only sets the baseline, so no renewal yet.
    QVERIFY(renewals.isEmpty());

    // What the web engine keeps of a day's pages, here at once; the next
    // visit left alone asks for a new start, and still ends first.
    std::vector<std::unique_ptr<char[]>> kept;
    // 4096 blocks of 1000 bytes, about 4 MB, stay allocated for the rest of the test.
    for (int i = 0; i < 4096; ++i)
        kept.push_back(std::make_unique<char[]>(1000));
    QTest::mouseClick(current<TformEntrada>(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(current<TformMenu>());
    // Someone must be there, so that this visit too can be left alone and end by itself.
    QVERIFY(m_window->idleWatch()->someoneThere());
    QVERIFY(renewals.isEmpty());
    QVERIFY(backAtTheIntro());
    // There is exactly one renewal, and it is signalled only after the visit ended back at the
    // intro.
    QCOMPARE(renewals.size(), 1);
    QVERIFY(CurrentRequest->pedido().isEmpty());
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

int main(int argc, char** argv)
{
    // The web engine is prepared before the application object exists and warmed up after it,
    // before any test runs.
    WebEngine::prepareProcess();
    QApplication app(argc, argv);
    WebEngine::warmUp();
    TestInactividad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inactividad.moc"
