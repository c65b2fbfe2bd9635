/*
 * Drives the registration screen inside the main window, started on a temporary program folder
 * whose settings, choice lists and SQLite database init() writes before each test. showRegistro
 * reaches the screen through the engine's flow, and tests fill it by setting widgets directly or
 * by sending mouse, touch, tablet and key events, then submit with the continue button. answered()
 * captures the one message dialog a step shows, and storedRows() reads the Usuarios table back
 * through a second connection. pick() and similar timers act inside modal dialogs while the double
 * click that opened them waits. Tests whose names start with "consent" get a presentation with a
 * consent text, and global screen state is reset before and after each test.
 */
#include "app/Principal.h"
#include "controls/EffectsPanel.h"
#include "controls/ErrorBox.h"
#include "controls/GlimButton.h"
#include "controls/KeyboardDock.h"
#include "controls/MessageBoxes.h"
#include "controls/MessageDialog.h"
#include "controls/OnScreenKeyboard.h"
#include "core/Globals.h"
#include "data/DmDatos.h"
#include "data/Signature.h"
#include "data/SqlDataSet.h"
#include "engine/LumoraEngine.h"
#include "privacy/ConsentRecords.h"
#include "privacy/ConsentText.h"
#include "screens/ConsentView.h"
#include "screens/FormContainer.h"
#include "screens/FormRegistro.h"
#include "screens/FrmCogerUsuario.h"
#include "screens/OperatorCodeDialog.h"
#include "screens/RegistroChoiceBox.h"
#include "screens/SignatureArea.h"
#include "support/MainWindowStart.h"
#include "support/ModalAnswer.h"
#include "visit/ScreensState.h"

#include "support/OperatorCodeAnswer.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>

namespace {

// Settings for a 640x480 window whose flow starts at REGISTRO. The registration element places the
// two buttons, the four edit boxes and the two lists. The vademecum element carries another
// background colour, and preparedFromSettings expects the screen to use that one. For the consent
// tests, init() inserts extra elements before </registro>.
const char* kSettings =
    "<p><general><Version>1</Version><Nombre Completo=\"Verolax\" Corto=\"Verolax\"/>"
    "<requerimientos><ordenador RAM=\"1\"/><pantalla ancho=\"320\" alto=\"240\" profundidad=\"1\"/>"
    "</requerimientos><drivers><flash version=\"0\"/></drivers><musica activar=\"no\"/></general>"
    "<interfaz><inicializar><ventana ancho=\"640\" alto=\"480\"/>"
    "<fondo color=\"$102030\" transicion=\"DESCONOCIDA\"/><siguiente ID=\"REGISTRO\"/>"
    "</inicializar>"
    "<vademecum><fondo color=\"$FF0000\"/></vademecum>"
    "<registro><fondo color=\"$00FF00\" transicion=\"ALFA\" TransicionTiempo=\"0\"/>"
    "<boton_Guardar x=\"450\" y=\"420\" ancho=\"150\" alto=\"40\"/>"
    "<boton_Menu x=\"20\" y=\"420\" ancho=\"150\" alto=\"40\"/>"
    "<EDIT_NOMBRE x=\"246\" y=\"170\" ancho=\"525\" alto=\"32\"/>"
    "<EDIT_APELLIDO1 x=\"246\" y=\"215\" ancho=\"525\" alto=\"32\"/>"
    "<EDIT_APELLIDO2 x=\"246\" y=\"260\" ancho=\"525\" alto=\"32\"/>"
    "<EDIT_EMAIL x=\"246\" y=\"305\" ancho=\"525\" alto=\"32\"/>"
    "<CMB_ESPECIALIDAD x=\"246\" y=\"350\" ancho=\"258\" alto=\"30\"/>"
    "<CMB_PROVINCIA x=\"513\" y=\"350\" ancho=\"258\" alto=\"30\"/>"
    "</registro></interfaz></p>";

// What a presentation with a consent text adds to the registration screen.
const char* kConsentSettings =
    "<consentimiento archivo=\"Legal\\consentimiento.txt\" version=\"2\" "
    "texto=\"He leído y acepto la información sobre protección de datos\"/>"
    "<comunicaciones texto=\"Deseo recibir información promocional\"/>"
    "<TEXTO_CONSENTIMIENTO x=\"10\" y=\"10\" ancho=\"226\" alto=\"140\"/>"
    "<CHK_CONSENTIMIENTO x=\"10\" y=\"160\" ancho=\"230\" alto=\"30\"/>"
    "<CHK_COMUNICACIONES x=\"10\" y=\"195\" ancho=\"230\" alto=\"30\"/>";
// Windows-1252, as a presentation made on Windows writes it.
const QByteArray kConsentFile("Informaci\xF3n b\xE1sica sobre protecci\xF3n de datos.\r\n"
                              "Responsable: Laboratorio Ejemplo.\r\n");

// Windows-1252, CR LF, unsorted, with an empty line and a final line break.
const QByteArray kSpecialities("Urolog\xED"
                               "a\r\nCardiolog\xED"
                               "a\r\n\r\nAlergolog\xED"
                               "a\r\n");
// Unsorted, CR LF, with no empty line; read as Windows-1252 and sorted, they give the order
// preparedFromSettings checks.
const QByteArray kProvinces("Zamora\r\n\xC1vila\r\nAlbacete\r\nBadajoz\r\n");

// The values fill() puts on the screen, and the values pickAndStore expects to find there after a
// pick.
struct Form
{
    QString nombre;
    QString apellido1;
    QString apellido2;
    QString email;
    QString especialidad; // chosen by text; empty: none chosen
    // As with especialidad, a null text chooses nothing, and so does a text not in the list, since
    // indexOf then gives -1.
    QString provincia;
};

// One Usuarios row as storedRows reads it, with the fields in the order of its SELECT; firma holds
// the stored bytes, undecoded.
struct StoredRow
{
    QString nombre, apellido1, apellido2, email, especialidad, provincia;
    QByteArray firma;
};

} // namespace

// Lets Form travel in a QTest data column, as checks_data and pickAndStore_data use it.
Q_DECLARE_METATYPE(Form)

// The registration screen inside the main window, on a temporary program
// folder with a real SQLite database.
class TestFormRegistro final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void preparedFromSettings();
    void checks_data();
    void checks();
    void storesThePhysician();
    void nextScreen_data();
    void nextScreen();
    void menuButton();
    void strokeBetweenPressAndRelease();
    void singleClickCountsAsSignature();
    void doubleClickClears();
    void emailDropsTypedBlanks();
    void keyboardLeavesTheFieldVisible_data();
    void keyboardLeavesTheFieldVisible();
    void fieldsAreNamed();
    void touchSignatureIsStored();
    void penPressureWidensTheStroke();
    void pickAndStore_data();
    void pickAndStore();
    void pickerAsksForTheCode_data();
    void pickerAsksForTheCode();
    void operatorCodeOnTheKeyboard();
    void cancelledPickAfterPick();
    void pickWithoutJpegInSignature_data();
    void pickWithoutJpegInSignature();
    void missingChoiceList_data();
    void missingChoiceList();
    void failedStoreStays();
    void narrowListOpensWide();
    void withoutConsentTextNothingIsAsked();
    void consentShown();
    void consentTicks_data();
    void consentTicks();
    void consentAcceptedBefore_data();
    void consentAcceptedBefore();
    void consentAgainAfterPick();
    void consentUnreadable();

private:
    TformRegistro* showRegistro();
    // Runs the action, answering the message dialog it shows; gives its text.
    QString answered(const std::function<void()>& action);
    // Runs the double click on the name field, doing pickAction in the picker.
    void pick(const std::function<void(TfrmCogerUsuario*)>& pickAction);
    void fill(const Form& data);
    void sign();
    void seed();
    QList<StoredRow> storedRows();
    QList<ConsentRecord> consents(int userId);
    void pickMarta();
    // A mouse event as the window system delivers it; a move carries the
    // buttons held.
    static void mouse(QWidget* widget, QEvent::Type type, QPoint at,
                      Qt::MouseButton button = Qt::LeftButton);
    static int inkPixels(const QImage& image);

    // Owns the temporary program folder; resetting it in cleanup deletes the folder together with
    // its database file.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Owned here. The global dmDatos points at it, for the screen's code, between init and
    // cleanup.
    std::unique_ptr<TdmDatos> m_database;
    std::unique_ptr<T_principal> m_window;
    // Not owned: the window's container holds the form, and showRegistro gives a new pointer after
    // a repeated GoTo.
    TformRegistro* m_form = nullptr;
    // Every text ErrorBox would have shown, collected by the hook set in init.
    QStringList m_errors;
};

// The files and the seeded database must exist before mainwindow::start runs on that folder. The
// registration screen must be current before a test body runs. Any failed check here skips the
// test.
void TestFormRegistro::init()
{
    ResetScreensState();
    m_errors.clear();
    // Errors are collected rather than shown, so each test can check that none occurred or exactly
    // which did.
    ErrorBox::setHook([this](const QString& text) { m_errors.append(text); });
    // Any start-up question is answered yes and logged, so the start never waits for a person.
    MessageBoxes::setAnswerHook([](MessageBoxes::Kind, const QString& text) {
        qWarning() << "start-up box:" << text;
        return true;
    });
    // Replaced by a no-op, so a termination asked for at start does nothing here.
    MessageBoxes::setTerminateHook([](int) {});

    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("DAT"))));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("KMX"))));
    // The tests of the consent run on a presentation that gives one.
    const bool consent = QByteArray(QTest::currentTestFunction()).startsWith("consent");
    QByteArray settings(kSettings);
    if (consent)
        settings.replace("</registro>", kConsentSettings + QByteArray("</registro>"));
    QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("DAT/SETTINGS.XML"), settings},
        {QStringLiteral("DAT/ESPECIALIDADES.TXT"), kSpecialities},
        {QStringLiteral("DAT/PROVINCIAS.TXT"), kProvinces}};
    if (consent) {
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("DAT/interfaz/registro/legal"))));
        // Named in the settings with other capitals, as Windows allowed.
        if (QByteArray(QTest::currentTestFunction()) != "consentUnreadable")
            files.append(
                {QStringLiteral("DAT/interfaz/registro/legal/CONSENTIMIENTO.TXT"), kConsentFile});
        // Consent tests also get a CONF.INI that names the kiosk.
        files.append(
            {QStringLiteral("DAT/CONF.INI"), QByteArray("[GENERAL]\r\nKiosco=Estand 7\r\n")});
    }
    // Only pickerAsksForTheCode gets a CONF.INI with a server section. No test name both starts
    // with "consent" and equals this one, so CONF.INI is written at most once.
    if (QByteArray(QTest::currentTestFunction()) == "pickerAsksForTheCode")
        files.append(
            {QStringLiteral("DAT/CONF.INI"),
             QByteArray("[SERVIDOR]\r\nProvider=PostgreSQL;\r\nData Source=127.0.0.1:9;\r\n"
                        "Initial Catalog=corvana;\r\nUser ID=corvana;\r\n")});
    // Each QFile is closed when it leaves the loop body, so all bytes are on disk before the
    // window starts.
    for (const auto& [name, bytes] : files) {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The data module is pointed at an SQLite file in KMX, opened and made the global dmDatos
    // before seed() writes through it.
    m_database = std::make_unique<TdmDatos>();
    m_database->DBconexion().setConnectionString(
        QStringLiteral("Provider=SQLite;Data Source=%1;")
            .arg(m_dir->filePath(QStringLiteral("KMX/ORDERS.DB"))));
    m_database->OpenDatabase();
    dmDatos = m_database.get();
    seed();

    // Starts the main window on the temporary folder; the settings name REGISTRO as the first
    // screen, so showRegistro only has to wait for it.
    m_window = mainwindow::start(m_dir->path());
    QVERIFY(m_window);
    m_form = showRegistro();
    QVERIFY(m_form);
}

// Torn down in reverse order. The window, which holds the form, goes before the database, and
// dmDatos is cleared before the object it points at is deleted. The folder goes last, and the
// hooks are removed so they capture nothing after this test.
void TestFormRegistro::cleanup()
{
    m_form = nullptr;
    m_window.reset();
    dmDatos = nullptr;
    m_database.reset();
    m_dir.reset();
    ErrorBox::setHook({});
    MessageBoxes::setAnswerHook({});
    MessageBoxes::setTerminateHook({});
    ResetScreensState();
}

// With no form shown yet, it waits for the start-up flow to bring the registration screen. With a
// form shown, it asks the engine for REGISTRO again and waits for a different form, so the old one
// is never returned. The wait, qWaitFor's default of five seconds, also needs the transition to be
// over. nullptr means the screen never came.
TformRegistro* TestFormRegistro::showRegistro()
{
    FormContainer* container = m_window->contenedor();
    QWidget* before = container->currentForm();
    if (before)
        Engine->GoTo(QStringLiteral("REGISTRO"), 0);
    const bool shown = QTest::qWaitFor([&] {
        return container->currentForm() != before &&
               qobject_cast<TformRegistro*>(container->currentForm()) &&
               !container->isTransitionRunning();
    });
    if (!shown)
        return nullptr;
    // The flow's timer is idle until a handler schedules the next screen.
    Engine->GoTimer().stop();
    return static_cast<TformRegistro*>(container->currentForm());
}

// Stores two physicians for the picker and storing tests: Marta with a signature, and Pedro
// without one, without a second surname and with a speciality the list lacks.
void TestFormRegistro::seed()
{
    // Stored with a signature of 300x100 behind a header, in mixed case.
    QImage picture(300, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::blue, 3));
    painter.drawLine(10, 90, 290, 10);
    painter.end();
    TRegistroKMX marta;
    marta.nombre = QStringLiteral("Marta");
    marta.apellido1 = QStringLiteral("Moreno");
    marta.apellido2 = QStringLiteral("Castro");
    marta.email = QStringLiteral("Marta@X.es");
    marta.especialidad = QStringLiteral("CARDIOLOGÍA");
    marta.provincia = QStringLiteral("ávila");
    // The encoded picture behind 78 filler bytes, so the stored value does not begin the way an
    // encoded picture does.
    marta.firma = QByteArray(78, '\x11') + EncodeSignature(picture);
    TRegistroKMX pedro;
    pedro.nombre = QStringLiteral("Pedro");
    pedro.apellido1 = QStringLiteral("Abad");
    pedro.email = QStringLiteral("pedro@x.es");
    pedro.especialidad = QStringLiteral("Homeopatía"); // no longer listed
    pedro.provincia = QStringLiteral("Zamora");
    // Marta is saved first, so storedRows, which orders by IdUsuario, lists her first.
    dmDatos->SaveUser(0, marta);
    dmDatos->SaveUser(0, pedro);
    dmDatos->OpenDatabase(); // sorted: Abad (1), Moreno (2)
}

// Opens its own connection, named check, on the same file, independent of the data module's
// connection. The connection and query live in an inner block because removeDatabase must run
// after every QSqlDatabase copy is gone. A file that does not open, or a failing query, gives an
// empty list.
QList<StoredRow> TestFormRegistro::storedRows()
{
    QList<StoredRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
        db.setDatabaseName(m_dir->filePath(QStringLiteral("KMX/ORDERS.DB")));
        if (!db.open())
            return rows;
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT Nombre, Apellido1, Apellido2, Email, especialidad, "
                                  "Provincia, Firma FROM Usuarios ORDER BY IdUsuario"));
        while (query.next()) {
            rows.append({query.value(0).toString(), query.value(1).toString(),
                         query.value(2).toString(), query.value(3).toString(),
                         query.value(4).toString(), query.value(5).toString(),
                         query.value(6).toByteArray()});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

// ModalAnswer runs the action and reports the message dialog it answered. No dialog gives an empty
// string, which the tests read as "accepted". Any dialog other than the main window's dlgMensaje
// with the single button "Aceptar" gives a fixed text that matches no expected message, so the
// comparison fails.
QString TestFormRegistro::answered(const std::function<void()>& action)
{
    const std::optional<AnsweredMessage> shown = ModalAnswer().during(action);
    if (!shown)
        return QString();
    // The main window's dialog, with the one button "Aceptar".
    if (shown->dialog != m_window->dlgMensaje() || shown->buttons != 1 ||
        shown->caption != QStringLiteral("Aceptar"))
        return QStringLiteral("not the main window's dialog with one button Aceptar");
    return shown->text;
}

// The double click opens the picker modally and does not return until it closes. A 5 ms timer
// firing from the picker's own event loop therefore finds it and runs pickAction, and acted keeps
// later ticks from acting again. The check fails when the picker never appeared.
void TestFormRegistro::pick(const std::function<void(TfrmCogerUsuario*)>& pickAction)
{
    bool acted = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<TfrmCogerUsuario*>(QApplication::activeModalWidget());
        if (!dialog || acted || !dialog->isVisible())
            return;
        acted = true;
        pickAction(dialog);
    });
    poll.start();
    QTest::mouseDClick(m_form->edtNombre(), Qt::LeftButton);
    poll.stop();
    QVERIFY(acted);
}

// held is static, so it persists between calls and between tests: a press or double click adds its
// button, and a release removes it. A move is sent with NoButton as its button and held as its
// buttons. After pressing Left a move carries Left, and after the release it carries none.
void TestFormRegistro::mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    static Qt::MouseButtons held;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        held |= button;
    else if (type == QEvent::MouseButtonRelease)
        held &= ~Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Counts pixels that read as the pen's blue: blue above 200, red and green below 128. Pure blue
// (0, 0, 255) counts and white does not. Pale pixels at a line's edge, or pixels shifted by JPEG
// loss, may fall outside and not be counted.
int TestFormRegistro::inkPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 128 && c.green() < 128)
                ++count;
        }
    }
    return count;
}

// The edit boxes get their text directly, with no key events. A null text chooses nothing (index
// -1), and any other text chooses its entry by exact match. So "" picks the blank first speciality
// at index 0, and a text not listed gives -1.
void TestFormRegistro::fill(const Form& data)
{
    m_form->edtNombre()->setText(data.nombre);
    m_form->edtApellido1()->setText(data.apellido1);
    m_form->edtApellido2()->setText(data.apellido2);
    m_form->edtEmail()->setText(data.email);
    auto choose = [](RegistroChoiceBox* box, const QString& text) {
        box->setCurrentIndex(text.isNull() ? -1 : box->entries().indexOf(text));
    };
    choose(m_form->cmbEspecialidad(), data.especialidad);
    choose(m_form->cmbProvincia(), data.provincia);
}

// One stroke of two straight segments inside the 525x203 area: from (20,150) up to (120,40), then
// down to (220,160), released there.
void TestFormRegistro::sign()
{
    SignatureArea* area = m_form->imgFirma();
    mouse(area, QEvent::MouseButtonPress, {20, 150});
    mouse(area, QEvent::MouseMove, {120, 40});
    mouse(area, QEvent::MouseMove, {220, 160});
    mouse(area, QEvent::MouseButtonRelease, {220, 160});
}

void TestFormRegistro::preparedFromSettings()
{
    // The colour comes from the vademecum element, not the screen's own.
    QCOMPARE(m_form->fondo()->color(), QColor(255, 0, 0));
    QCOMPARE(m_form->fondo()->geometry(), QRect(0, 0, 640, 480));
    QCOMPARE(m_form->edtNombre()->geometry(), QRect(246, 170, 525, 32));
    QCOMPARE(m_form->edtEmail()->geometry(), QRect(246, 305, 525, 32));
    QCOMPARE(m_form->cmbProvincia()->geometry(), QRect(513, 350, 258, 30));
    QCOMPARE(m_form->btnContinuar()->geometry(), QRect(450, 420, 150, 40));
    QCOMPARE(m_form->btnMenu()->geometry(), QRect(20, 420, 150, 40));
    QCOMPARE(m_form->imgFirma()->geometry(), QRect(246, 400, 525, 203));
    // The continue button's hover and click sounds name these two resources.
    QCOMPARE(m_form->btnContinuar()->soundMouseInResource(), QStringLiteral("TICK1"));
    QCOMPARE(m_form->btnContinuar()->soundClickResource(), QStringLiteral("TICK2"));

    // Sorted without regard to case, the empty line kept, nothing chosen.
    QCOMPARE(m_form->cmbEspecialidad()->entries(),
             (QStringList{"", "Alergología", "Cardiología", "Urología"}));
    QCOMPARE(m_form->cmbProvincia()->entries(),
             (QStringList{"Albacete", "Ávila", "Badajoz", "Zamora"}));
    // -1: no entry chosen until the physician chooses one.
    QCOMPARE(m_form->cmbEspecialidad()->currentIndex(), -1);
    QCOMPARE(m_form->cmbProvincia()->currentIndex(), -1);
    QVERIFY(!m_form->cmbProvincia()->isEditable());

    // Started: blank signature of the area's size, nothing signed or picked.
    QCOMPARE(m_form->imgFirma()->bitmap().size(), QSize(525, 203));
    QCOMPARE(inkPixels(m_form->imgFirma()->bitmap()), 0);
    QVERIFY(!m_form->SignatureDrawn());
    QCOMPARE(m_form->PickedUserId(), 0);

    // Tab order: the four edit boxes, then the two lists.
    QList<QWidget*> order{m_form->edtNombre()};
    for (int i = 0; i < 5; ++i)
        order.append(order.last()->nextInFocusChain());
    QCOMPARE(order, (QList<QWidget*>{m_form->edtNombre(), m_form->edtApellido1(),
                                     m_form->edtApellido2(), m_form->edtEmail(),
                                     m_form->cmbEspecialidad(), m_form->cmbProvincia()}));
    QVERIFY(m_errors.isEmpty());
}

// An empty message means "accepted". The rows show the order of the checks: the signature is
// checked first, so an empty unsigned form reports the missing signature, not the data. Blanks
// count as a first name, the second surname may be empty, and an e-mail passes with an @ alone. A
// null speciality and the blank entry both count as missing data.
void TestFormRegistro::checks_data()
{
    QTest::addColumn<bool>("withSignature");
    QTest::addColumn<Form>("data");
    QTest::addColumn<QString>("message"); // empty: accepted
    const QString signature = TformRegistro::kMissingSignature;
    const QString data = TformRegistro::kMissingData;
    const Form good{"Ana", "Pérez", "López", "ana@x.es", "Cardiología", "Ávila"};
    auto with = [&](auto change) {
        Form f = good;
        change(f);
        return f;
    };

    QTest::newRow("empty form, no signature: only the signature") << false << Form{} << signature;
    QTest::newRow("good data, no signature") << false << good << signature;
    QTest::newRow("signed, empty form") << true << Form{} << data;
    QTest::newRow("good") << true << good << QString();
    QTest::newRow("no first name") << true << with([](Form& f) { f.nombre.clear(); }) << data;
    QTest::newRow("first name of blanks")
        << true << with([](Form& f) { f.nombre = "  "; }) << QString();
    QTest::newRow("no first surname") << true << with([](Form& f) { f.apellido1.clear(); }) << data;
    QTest::newRow("no second surname")
        << true << with([](Form& f) { f.apellido2.clear(); }) << QString();
    QTest::newRow("no e-mail") << true << with([](Form& f) { f.email.clear(); }) << data;
    QTest::newRow("e-mail without @")
        << true << with([](Form& f) { f.email = "ana.x.es"; }) << data;
    QTest::newRow("e-mail of @ alone") << true << with([](Form& f) { f.email = "@"; }) << QString();
    QTest::newRow("no speciality")
        << true << with([](Form& f) { f.especialidad = QString(); }) << data;
    QTest::newRow("the empty speciality")
        << true << with([](Form& f) { f.especialidad = ""; }) << data;
    QTest::newRow("no province") << true << with([](Form& f) { f.provincia = QString(); }) << data;
}

// An accepted check registers the physician, adds exactly one row and starts the flow's timer. A
// refused one does none of these.
void TestFormRegistro::checks()
{
    QFETCH(bool, withSignature);
    QFETCH(Form, data);
    QFETCH(QString, message);
    fill(data);
    if (withSignature)
        sign();
    // Kept to show that a refused check leaves the drawing as it was.
    const QImage drawn = m_form->imgFirma()->bitmap();
    const int rowsBefore = storedRows().size();

    QCOMPARE(answered([&] { m_form->btnContinuar()->OnClick(); }), message);

    const bool accepted = message.isEmpty();
    QCOMPARE(PhysicianRegistered, accepted);
    QCOMPARE(storedRows().size(), rowsBefore + (accepted ? 1 : 0));
    QCOMPARE(Engine->GoTimer().isActive(), accepted);
    if (!accepted) {
        // The screen is left as it was, signature included.
        QCOMPARE(m_form->edtNombre()->text(), data.nombre);
        QCOMPARE(m_form->imgFirma()->bitmap(), drawn);
        QCOMPARE(m_form->SignatureDrawn(), withSignature);
    }
    QVERIFY(m_errors.isEmpty());
}

// Stores through btnContinuarClick, then checks both the global CurrentPhysician and the new
// Usuarios row.
void TestFormRegistro::storesThePhysician()
{
    CurrentMenu = QStringLiteral("OPCION2");
    fill({"Ana", "Pérez", "", "ana@x.es", "Urología", "Badajoz"});
    sign();
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), QString());
    QVERIFY(m_errors.isEmpty());

    QCOMPARE(CurrentPhysician.nombre, QStringLiteral("Ana"));
    QCOMPARE(CurrentPhysician.apellido2, QString());
    QCOMPARE(CurrentPhysician.especialidad, QStringLiteral("Urología"));
    QCOMPARE(CurrentPhysician.nEspecialidad, 3); // after "", Alergología, Cardiología
    QCOMPARE(CurrentPhysician.provincia, QStringLiteral("Badajoz"));
    // Albacete is 0, Ávila 1 and Badajoz 2.
    QCOMPARE(CurrentPhysician.nProvincia, 2);

    const QList<StoredRow> rows = storedRows();
    // The two seeded rows plus Ana's.
    QCOMPARE(rows.size(), 3);
    const StoredRow& row = rows.last();
    QCOMPARE(row.nombre, QStringLiteral("Ana"));
    QCOMPARE(row.apellido1, QStringLiteral("Pérez"));
    QCOMPARE(row.email, QStringLiteral("ana@x.es"));
    QCOMPARE(row.especialidad, QStringLiteral("Urología"));
    QCOMPARE(row.provincia, QStringLiteral("Badajoz"));
    // The stored bytes are the ones the physician holds in memory.
    QCOMPARE(row.firma, CurrentPhysician.firma);

    // One JPEG file, baseline, of the area's size, showing the strokes.
    QVERIFY(row.firma.startsWith("\xFF\xD8"));
    const QImage stored = DecodeSignature(row.firma);
    QCOMPARE(stored.size(), QSize(525, 203));
    QVERIFY(inkPixels(stored) > 300);
    QVERIFY(stored.pixelColor(400, 30).lightness() > 240); // white away from the ink
    // The same picture, subject only to the loss of quality 90.
    const QImage drawn = m_form->imgFirma()->bitmap();
    // Every third pixel in each direction is compared in grey; the worst difference stays under 80
    // when the JPEG kept the picture.
    int worst = 0;
    for (int y = 0; y < drawn.height(); y += 3)
        for (int x = 0; x < drawn.width(); x += 3)
            worst = std::max(worst, std::abs(qGray(drawn.pixel(x, y)) - qGray(stored.pixel(x, y))));
    QVERIFY2(worst < 80, qPrintable(QString::number(worst)));
    // The bitmap still on screen encodes to exactly the stored bytes, so the encoding gives the
    // same output for the same picture.
    QCOMPARE(EncodeSignature(drawn), row.firma);
}

void TestFormRegistro::nextScreen_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("screen");
    QTest::newRow("registration asked for on the way to sending") << true << "ENVIO";
    QTest::newRow("entering a section") << false << "MENU";
}

// After storing, RegistrationCancelled is cleared and CurrentMenu is kept. A registration met on
// the way to sending goes on to ENVIO, and otherwise to MENU, with the flow's timer at 100 ms. The
// timer is stopped so the scheduled step does not run after the checks.
void TestFormRegistro::nextScreen()
{
    QFETCH(bool, cancelled);
    QFETCH(QString, screen);
    RegistrationCancelled = cancelled;
    CurrentMenu = QStringLiteral("OPCION1");
    fill({"Ana", "Pérez", "", "ana@x.es", "Urología", "Badajoz"});
    sign();
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), QString());
    QVERIFY(PhysicianRegistered);
    QVERIFY(!RegistrationCancelled);
    QCOMPARE(CurrentMenu, QStringLiteral("OPCION1"));
    QCOMPARE(Engine->CurrentScreen(), screen);
    QVERIFY(Engine->GoTimer().isActive());
    QCOMPARE(Engine->GoTimer().interval(), 100);
    Engine->GoTimer().stop();
}

// The menu button leaves without storing, even with every field filled and the form signed. It
// clears RegistrationCancelled and goes to MENU with a 10 ms step, and the table keeps its two
// seeded rows.
void TestFormRegistro::menuButton()
{
    RegistrationCancelled = true;
    CurrentMenu = QStringLiteral("OPCION1");
    fill({"Ana", "Pérez", "", "ana@x.es", "Urología", "Badajoz"});
    sign();
    m_form->btnMenu()->OnClick();
    QVERIFY(!RegistrationCancelled);
    QCOMPARE(CurrentMenu, QStringLiteral("MENU"));
    QCOMPARE(Engine->CurrentScreen(), QStringLiteral("Menu"));
    QCOMPARE(Engine->GoTimer().interval(), 10);
    Engine->GoTimer().stop();
    QVERIFY(!PhysicianRegistered);
    QCOMPARE(storedRows().size(), 2);
}

void TestFormRegistro::strokeBetweenPressAndRelease()
{
    SignatureArea* area = m_form->imgFirma();
    // Moving without a press draws nothing.
    mouse(area, QEvent::MouseMove, {10, 10});
    mouse(area, QEvent::MouseMove, {200, 10});
    QCOMPARE(inkPixels(area->bitmap()), 0);
    QVERIFY(!m_form->SignatureDrawn());

    // Any button puts the pen down, without drawing.
    mouse(area, QEvent::MouseButtonPress, {50, 100}, Qt::RightButton);
    QVERIFY(m_form->SignatureDrawn());
    QVERIFY(m_form->PenDown());
    QCOMPARE(inkPixels(area->bitmap()), 0);

    // Straight lines from the last pen position, blue, 3 pixels wide.
    mouse(area, QEvent::MouseMove, {250, 100});
    mouse(area, QEvent::MouseMove, {250, 180});
    const QImage drawn = area->bitmap();
    QCOMPARE(drawn.pixelColor(150, 100), QColor(0, 0, 255));
    QCOMPARE(drawn.pixelColor(250, 140), QColor(0, 0, 255));
    // White 4 pixels above and below the horizontal segment bounds the line's width.
    QCOMPARE(drawn.pixelColor(150, 104), QColor(Qt::white));
    QCOMPARE(drawn.pixelColor(150, 96), QColor(Qt::white));
    QCOMPARE(drawn.pixelColor(45, 100), QColor(Qt::white)); // nothing before the press point
    const int ink = inkPixels(drawn);
    // The two segments are 200 and 80 pixels long, so at 3 pixels wide they give about 840 ink
    // pixels; the bounds of 780 to 1500 leave room for the ends and the join.
    QVERIFY(ink >= 3 * 260 && ink < 5 * 300);

    // Released: moving draws nothing more.
    mouse(area, QEvent::MouseButtonRelease, {250, 180}, Qt::RightButton);
    QVERIFY(!m_form->PenDown());
    mouse(area, QEvent::MouseMove, {400, 20});
    QCOMPARE(area->bitmap(), drawn);
    QVERIFY(m_form->SignatureDrawn());
}

// A press and release without a move counts as signing although it leaves no ink, and the
// physician is then accepted.
void TestFormRegistro::singleClickCountsAsSignature()
{
    mouse(m_form->imgFirma(), QEvent::MouseButtonPress, {100, 100});
    mouse(m_form->imgFirma(), QEvent::MouseButtonRelease, {100, 100});
    QVERIFY(m_form->SignatureDrawn());
    QCOMPARE(inkPixels(m_form->imgFirma()->bitmap()), 0);
    fill({"Ana", "Pérez", "", "ana@x.es", "Urología", "Badajoz"});
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), QString());
    QVERIFY(PhysicianRegistered);
}

void TestFormRegistro::doubleClickClears()
{
    sign();
    SignatureArea* area = m_form->imgFirma();
    QVERIFY(inkPixels(area->bitmap()) > 0);
    // What a double click delivers: press, release, double click, release.
    mouse(area, QEvent::MouseButtonPress, {300, 100});
    mouse(area, QEvent::MouseButtonRelease, {300, 100});
    mouse(area, QEvent::MouseButtonDblClick, {300, 100});
    mouse(area, QEvent::MouseButtonRelease, {300, 100});
    // Cleared to white at the full area size, with both the signed state and the pen reset.
    QCOMPARE(inkPixels(area->bitmap()), 0);
    QCOMPARE(area->bitmap().size(), QSize(525, 203));
    QVERIFY(!m_form->SignatureDrawn());
    QVERIFY(!m_form->PenDown());
    // A blank area is no signature.
    fill({"Ana", "Pérez", "", "ana@x.es", "Urología", "Badajoz"});
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), TformRegistro::kMissingSignature);
}

void TestFormRegistro::emailDropsTypedBlanks()
{
    QLineEdit* email = m_form->edtEmail();
    email->setFocus();
    QTest::keyClicks(email, QStringLiteral(" ana lopez @ x.es "));
    QTest::keyClick(email, Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(email->text(), QStringLiteral("analopez@x.es"));
    // Tab is not a typed blank: it still leaves the field.
    QVERIFY(email->hasFocus() || !QApplication::activeWindow());
    QTest::keyClick(email, Qt::Key_Tab);
    QVERIFY(!email->hasFocus() || !QApplication::activeWindow());
    // Other fields keep their blanks.
    QTest::keyClicks(m_form->edtNombre(), QStringLiteral("Ana Maria"));
    QCOMPARE(m_form->edtNombre()->text(), QStringLiteral("Ana Maria"));

    // Pasted text is not filtered.
    email->clear();
    QApplication::clipboard()->setText(QStringLiteral("ana @x.es"));
    QTest::keyClick(email, Qt::Key_V, Qt::ControlModifier);
    if (email->text().isEmpty())
        email->paste(); // a platform without the paste shortcut
    QCOMPARE(email->text(), QStringLiteral("ana @x.es"));
}

void TestFormRegistro::keyboardLeavesTheFieldVisible_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

// The window covers the given screen size, with the screen area centred in it. For each edit box,
// the dock must attach its keyboard to that box and keep the box inside the screen and clear of
// the keys. Only the e-mail box may get the e-mail layout.
void TestFormRegistro::keyboardLeavesTheFieldVisible()
{
    QFETCH(QSize, screen);
    // The window covers the screen, the screen area centred in it.
    m_window->setGeometry(QRect(QPoint(0, 0), screen));
    FormContainer* container = m_window->contenedor();
    container->move((screen.width() - container->width()) / 2,
                    (screen.height() - container->height()) / 2);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    KeyboardDock* dock = m_window->keyboardDock();
    dock->setArea(QRect(QPoint(0, 0), screen));
    dock->setEnabled(true);

    const QList<QLineEdit*> fields = {m_form->edtNombre(), m_form->edtApellido1(),
                                      m_form->edtApellido2(), m_form->edtEmail()};
    for (QLineEdit* field : fields) {
        field->setFocus();
        QTRY_COMPARE(dock->field(), field);
        QVERIFY(dock->keyboard());
        const QRect keys = dock->keyboard()->geometry();
        const QRect shown(field->mapToGlobal(QPoint(0, 0)), field->size());
        QVERIFY2(QRect(QPoint(0, 0), screen).contains(shown), qPrintable(field->objectName()));
        QVERIFY2(!keys.intersects(shown), qPrintable(field->objectName()));
        QCOMPARE(dock->keyboard()->keyLayout(), field == m_form->edtEmail()
                                                    ? OnScreenKeyboard::Layout::Email
                                                    : OnScreenKeyboard::Layout::Text);
    }
    // The lists take no typing; a tap on the signature leaves the fields.
    m_form->cmbProvincia()->setFocus();
    QTRY_VERIFY(!dock->keyboard());
    m_form->edtEmail()->setFocus();
    QTRY_VERIFY(dock->keyboard());
    QTest::mouseClick(m_form->imgFirma(), Qt::LeftButton, {}, QPoint(30, 30));
    QTRY_VERIFY(!dock->keyboard());

    // Typed with the keys only, into the focused field.
    m_form->edtApellido1()->setFocus();
    QTRY_VERIFY(dock->keyboard());
    for (const char* key : {"Mayúsculas", "I", "b", "á", "ñ", "e", "z"})
        QTest::mouseClick(dock->keyboard()->key(QString::fromUtf8(key)), Qt::LeftButton);
    QCOMPARE(m_form->edtApellido1()->text(), QStringLiteral("Ibáñez"));
}

void TestFormRegistro::fieldsAreNamed()
{
    // Assistive technology reads each field by the label the screen shows.
    const QList<QPair<QWidget*, QString>> fields = {
        {m_form->edtNombre(), QStringLiteral("Nombre")},
        {m_form->edtApellido1(), QStringLiteral("Primer apellido")},
        {m_form->edtApellido2(), QStringLiteral("Segundo apellido")},
        {m_form->edtEmail(), QStringLiteral("Correo electrónico")},
        {m_form->cmbEspecialidad(), QStringLiteral("Especialidad")},
        {m_form->cmbProvincia(), QStringLiteral("Provincia")},
        {m_form->imgFirma(), QStringLiteral("Firma")}};
    for (const auto& [widget, name] : fields) {
        // A null accessible interface fails the check before its name is read.
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(field);
        QCOMPARE(field->text(QAccessible::Name), name);
    }
}

void TestFormRegistro::touchSignatureIsStored()
{
    QPointingDevice* finger = QTest::createTouchDevice();
    SignatureArea* area = m_form->imgFirma();
    // Within this test's smaller screen area, above the keyboard, where a
    // finger can reach it.
    area->move(10, 20);
    // Presses finger 0 at the first point, moves through the rest and releases at the last.
    // takeFirst empties a one-point list, so a stroke needs at least two points.
    auto stroke = [&](QList<QPoint> points) {
        QTest::touchEvent(area, finger).press(0, points.takeFirst());
        for (const QPoint& at : points)
            QTest::touchEvent(area, finger).move(0, at);
        QTest::touchEvent(area, finger).release(0, points.last());
    };
    // Typing with the on-screen keyboard first: a finger on the signature
    // leaves the fields, and the keyboard goes.
    KeyboardDock* dock = m_window->keyboardDock();
    dock->setEnabled(true);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_form->edtNombre()->setFocus();
    QTRY_VERIFY(dock->keyboard());

    // One finger draws; a second one at the same time draws nothing.
    QTest::touchEvent(area, finger).press(0, {20, 150});
    QTRY_VERIFY(!dock->keyboard());
    // The second finger's press, move and release travel in the same events as the first finger's.
    QTest::touchEvent(area, finger).move(0, {120, 40}).press(1, {400, 20});
    QTest::touchEvent(area, finger).move(0, {220, 160}).move(1, {500, 180});
    QTest::touchEvent(area, finger).release(0, {220, 160}).release(1, {500, 180});
    QVERIFY(m_form->SignatureDrawn());
    QVERIFY(!m_form->PenDown());
    QVERIFY(inkPixels(area->bitmap()) > 300);
    // The second finger stayed right of x 380, where the first never went. So the 145 columns from
    // 380 to the area's right edge at 525 must hold no ink.
    QCOMPARE(inkPixels(area->bitmap().copy(380, 0, 145, 203)), 0);

    // A double tap clears, as a double click does, and leaves nothing signed.
    QTest::touchEvent(area, finger).press(0, {300, 100});
    QTest::touchEvent(area, finger).release(0, {300, 100});
    // Two pixels off the first tap, and still counted as a double tap.
    QTest::touchEvent(area, finger).press(0, {302, 101});
    QTest::touchEvent(area, finger).release(0, {302, 101});
    QCOMPARE(inkPixels(area->bitmap()), 0);
    QVERIFY(!m_form->SignatureDrawn());

    // Signed again and stored: a JPEG showing the stroke.
    stroke({{40, 40}, {140, 160}, {260, 40}, {380, 160}});
    fill({"Ana", "Pérez", "", "ana@x.es", "Urología", "Badajoz"});
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), QString());
    QVERIFY(m_errors.isEmpty());
    const StoredRow row = storedRows().last();
    QCOMPARE(row.email, QStringLiteral("ana@x.es"));
    QVERIFY(row.firma.startsWith("\xFF\xD8"));
    const QImage stored = DecodeSignature(row.firma);
    QCOMPARE(stored.size(), QSize(525, 203));
    QVERIFY(inkPixels(stored) > 300);
}

// A stylus that reports pressure. Each penStroke sends a press at x 50, a move to x 450 and a
// release there, all at one height. thickness counts ink in a one-pixel column at x 250 between
// two heights. With strokes at heights 50, 100 and 150, each 40-row window holds exactly one line.
void TestFormRegistro::penPressureWidensTheStroke()
{
    QPointingDevice pen(QStringLiteral("pen"), 4242, QInputDevice::DeviceType::Stylus,
                        QPointingDevice::PointerType::Pen,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1,
                        3);
    SignatureArea* area = m_form->imgFirma();
    auto penStroke = [&](int y, qreal pressure) {
        for (const auto& [type, x] :
             {std::pair{QEvent::TabletPress, 50}, std::pair{QEvent::TabletMove, 450},
              std::pair{QEvent::TabletRelease, 450}}) {
            const QPointF at(x, y);
            QTabletEvent event(type, &pen, at, area->mapToGlobal(at), pressure, 0, 0, 0, 0, 0,
                               Qt::NoModifier, Qt::LeftButton,
                               type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
            QApplication::sendEvent(area, &event);
        }
    };
    auto thickness = [&](int top, int bottom) {
        return inkPixels(area->bitmap().copy(250, top, 1, bottom - top));
    };
    penStroke(50, 0.1);
    penStroke(150, 1.0);
    // Mouse strokes keep their 3 pixels.
    mouse(area, QEvent::MouseButtonPress, {50, 100});
    mouse(area, QEvent::MouseMove, {450, 100});
    mouse(area, QEvent::MouseButtonRelease, {450, 100});
    QVERIFY(m_form->SignatureDrawn());
    const int light = thickness(30, 70);
    const int hard = thickness(130, 170);
    const int mouseLine = thickness(80, 120);
    // Light pressure must stay near the mouse's 3 pixels; full pressure must reach at least 8.
    QVERIFY2(light >= 3 && light <= 5, qPrintable(QString::number(light)));
    QVERIFY2(hard >= 8, qPrintable(QString::number(hard)));
    QVERIFY2(mouseLine >= 3 && mouseLine <= 4, qPrintable(QString::number(mouseLine)));
}

// row is the picker grid's row, sorted by surname: row 0 is Pedro (Abad) and row 1 is Marta
// (Moreno).
void TestFormRegistro::pickAndStore_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("newEmail"); // empty: unchanged
    QTest::addColumn<Form>("shown");
    // Marta: stored speciality and province in another case; her stored
    // signature is not shown.
    QTest::newRow("choices ignoring case, signature not shown")
        << 1 << QString()
        << Form{"Marta", "Moreno", "Castro", "Marta@X.es", "Cardiología", "Ávila"};
    // Picked, then his e-mail changed: the picked row is overwritten.
    QTest::newRow("picked row overwritten with a new e-mail")
        << 1 << QStringLiteral("marta.nueva@x.es")
        << Form{"Marta", "Moreno", "Castro", "Marta@X.es", "Cardiología", "Ávila"};
    // Pedro: a speciality no longer listed, no signature.
    QTest::newRow("speciality no longer listed")
        << 0 << QString() << Form{"Pedro", "Abad", "", "pedro@x.es", QString(), "Zamora"};
}

// logicalIndex(0) finds the column shown first even if the header moved it, and clicking its cell
// selects the row before btnElegir picks it. The picked values show in the lists' own spelling:
// CARDIOLOGÍA and ávila become Cardiología and Ávila. A speciality not listed leaves no entry
// chosen.
void TestFormRegistro::pickAndStore()
{
    QFETCH(int, row);
    QFETCH(QString, newEmail);
    QFETCH(Form, shown);

    pick([&](TfrmCogerUsuario* dialog) {
        QTableView* grid = dialog->lista();
        const int firstColumn = grid->horizontalHeader()->logicalIndex(0);
        const QRect cell = grid->visualRect(grid->model()->index(row, firstColumn));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        dialog->btnElegir()->click();
    });
    QCOMPARE(m_form->PickedUserId(), row == 1 ? 1 : 2); // Marta was stored first
    QCOMPARE(m_form->edtNombre()->text(), shown.nombre);
    QCOMPARE(m_form->edtApellido1()->text(), shown.apellido1);
    QCOMPARE(m_form->edtApellido2()->text(), shown.apellido2);
    QCOMPARE(m_form->edtEmail()->text(), shown.email);
    QCOMPARE(m_form->cmbEspecialidad()->currentText(), shown.especialidad);
    QCOMPARE(m_form->cmbProvincia()->currentText(), shown.provincia);
    // He signs again on the screen: the stored signature stays unseen.
    QCOMPARE(m_form->imgFirma()->bitmap().size(), QSize(525, 203));
    QVERIFY(!m_form->SignatureDrawn());
    QCOMPARE(inkPixels(m_form->imgFirma()->bitmap()), 0);
    // The picked data alone is not enough: with no signature drawn the check refuses and nothing
    // is stored.
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), TformRegistro::kMissingSignature);
    QCOMPARE(storedRows().size(), 2);

    if (!newEmail.isEmpty())
        m_form->edtEmail()->setText(newEmail);
    sign();
    const QString message = answered([&] { m_form->btnContinuarClick(); });
    if (shown.especialidad.isEmpty()) {
        // Not stored until a speciality is chosen.
        QCOMPARE(message, TformRegistro::kMissingData);
        // Index 1 is Alergología, the entry after the blank one.
        m_form->cmbEspecialidad()->setCurrentIndex(1);
        QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), QString());
    } else {
        QCOMPARE(message, QString());
    }
    const QList<StoredRow> rows = storedRows();
    QCOMPARE(rows.size(), 2);                         // overwritten, nothing added
    // storedRows orders by IdUsuario, so Marta's row comes before Pedro's.
    const StoredRow& stored = rows[row == 1 ? 0 : 1]; // Marta was stored first
    QCOMPARE(stored.nombre, shown.nombre);
    QCOMPARE(stored.email, newEmail.isEmpty() ? shown.email : newEmail);
    QCOMPARE(stored.firma, CurrentPhysician.firma);
    QVERIFY(m_errors.isEmpty());
}

// typed is what OperatorCodeAnswer enters when the code dialog asks; an empty list with a code set
// is the cancelled case. opens says whether the picker must appear.
void TestFormRegistro::pickerAsksForTheCode_data()
{
    const QString right = QStringLiteral("operador-2026");
    QTest::addColumn<bool>("codeSet");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<bool>("opens");
    // No code set: open to anyone (the checker warns), the server not searched.
    QTest::newRow("no code set") << false << QStringList() << true;
    QTest::newRow("the right code") << true << QStringList{right} << true;
    QTest::newRow("a wrong code, then cancelled")
        << true << QStringList{QStringLiteral("1234567")} << false;
    QTest::newRow("cancelled") << true << QStringList() << false;
}

// setCode writes the code into this test's CONF.INI before the double click asks for it. The timer
// reads a non-empty server label on the shown picker as a sign that it searches the server, and
// picks at once.
void TestFormRegistro::pickerAsksForTheCode()
{
    QFETCH(bool, codeSet);
    QFETCH(QStringList, typed);
    QFETCH(bool, opens);
    // A forwarding kiosk (its CONF.INI, read at start, written by init()):
    // its picker would search the company's server.
    const QString conf = m_dir->filePath(QStringLiteral("DAT/CONF.INI"));
    if (codeSet)
        OperatorCodeAnswer::setCode(conf, QStringLiteral("operador-2026"));

    OperatorCodeAnswer answer(typed);
    bool shown = false;
    bool searchesServer = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<TfrmCogerUsuario*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        shown = true;
        searchesServer = !dialog->lblServidor()->text().isEmpty();
        dialog->btnElegir()->click();
    });
    poll.start();
    QTest::mouseDClick(m_form->edtNombre(), Qt::LeftButton);
    // Asked only when a code is set.
    QCOMPARE(answer.asked(), codeSet);
    QCOMPARE(shown, opens);
    QCOMPARE(searchesServer, opens && codeSet);
    // Refused: nothing of any physician reaches the form.
    QCOMPARE(m_form->PickedUserId() > 0, opens);
    // With no pick, the e-mail box stays empty, as it was at start.
    QCOMPARE(m_form->edtEmail()->text().isEmpty(), !opens);
    QVERIFY(!m_form->SignatureDrawn());
    QVERIFY(m_errors.isEmpty());
}

// The timer meets two modal dialogs in turn. First comes the code dialog, typed into once the dock
// has put its keyboard on the code box. Then comes the picker, which it closes. Each widget of the
// code dialog must lie inside the screen and clear of the keys.
void TestFormRegistro::operatorCodeOnTheKeyboard()
{
    OperatorCodeAnswer::setCode(m_dir->filePath(QStringLiteral("DAT/CONF.INI")),
                                QStringLiteral("dato-2026"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    KeyboardDock* dock = m_window->keyboardDock();
    dock->setArea(screen);
    dock->setEnabled(true);

    // Typed with the keys only; the field and its buttons stay in sight.
    bool typed = false;
    bool picker = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* picked = qobject_cast<TfrmCogerUsuario*>(modal)) {
            picker = true;
            picked->btnCerrar()->click();
            return;
        }
        auto* dialog = qobject_cast<OperatorCodeDialog*>(modal);
        // Acts once, only after the dialog is visible and the dock has moved its keyboard to the
        // code box.
        if (!dialog || typed || !dialog->isVisible() || dock->field() != dialog->edtCodigo() ||
            !dock->keyboard())
            return;
        typed = true;
        const QRect keys = dock->keyboard()->geometry();
        for (QWidget* widget : {static_cast<QWidget*>(dialog->edtCodigo()),
                                static_cast<QWidget*>(dialog->btnAceptar()),
                                static_cast<QWidget*>(dialog->btnCancelar())}) {
            const QRect shown(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            QVERIFY2(screen.contains(shown) && !keys.intersects(shown),
                     qPrintable(widget->objectName()));
        }
        QCOMPARE(dock->keyboard()->keyLayout(), OnScreenKeyboard::Layout::Text);
        for (const char* key : {"d", "a", "t", "o", "-", "2", "0", "2", "6"})
            QTest::mouseClick(dock->keyboard()->key(QString::fromUtf8(key)), Qt::LeftButton);
        // Hidden as it is typed.
        QCOMPARE(dialog->edtCodigo()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->edtCodigo()->text(), QStringLiteral("dato-2026"));
        QTest::mouseClick(dialog->btnAceptar(), Qt::LeftButton);
    });
    poll.start();
    QTest::mouseDClick(m_form->edtNombre(), Qt::LeftButton);
    QVERIFY(typed);
    QVERIFY(picker);
}

// Return in the list picks its current row. Closing the picker after a pick gives PickedUserId -1,
// unlike the 0 of a screen never picked. The copied fields stay on the screen.
void TestFormRegistro::cancelledPickAfterPick()
{
    pick([](TfrmCogerUsuario* dialog) { QTest::keyClick(dialog->lista(), Qt::Key_Return); });
    const int first = m_form->PickedUserId();
    QVERIFY(first > 0);
    const QString name = m_form->edtNombre()->text();
    pick([](TfrmCogerUsuario* dialog) { dialog->btnCerrar()->click(); });
    QCOMPARE(m_form->PickedUserId(), -1);
    QCOMPARE(m_form->edtNombre()->text(), name); // the fields stay

    // Storing now goes by e-mail, compared without regard to case.
    fill({"Marta", "Moreno", "Castro", "MARTA@x.ES", "Urología", "Badajoz"});
    sign();
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), QString());
    const QList<StoredRow> rows = storedRows();
    // Matched to Marta's row, which is overwritten: there are still two rows, and the first holds
    // the new values.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].email, QStringLiteral("MARTA@x.ES"));
    QCOMPARE(rows[0].especialidad, QStringLiteral("Urología"));
}

void TestFormRegistro::pickWithoutJpegInSignature_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("errors");
    // The stored signature is never read back to the screen: no error.
    QTest::newRow("bytes without a picture") << "X'00112233'" << QStringList{};
    // Empty but not null: no signature was stored.
    QTest::newRow("empty") << "X''" << QStringList{};
}

// Overwrites the signature of every row, with an SQLite blob literal, through a connection of its
// own. It then reopens the data module so the picker reads the new values. Picking Marta must
// raise no error, copy her fields and leave the signature area blank and unsigned.
void TestFormRegistro::pickWithoutJpegInSignature()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, errors);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "damage");
        db.setDatabaseName(m_dir->filePath(QStringLiteral("KMX/ORDERS.DB")));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("UPDATE Usuarios SET Firma = ") + stored));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    dmDatos->OpenDatabase();

    pick([](TfrmCogerUsuario* dialog) {
        dialog->lista()->selectRow(1);
        dialog->btnElegir()->click();
    });
    QCOMPARE(m_errors, errors);
    // The fields already copied stay; the area is unchanged.
    QCOMPARE(m_form->edtNombre()->text(), QStringLiteral("Marta"));
    QCOMPARE(m_form->cmbProvincia()->currentText(), QStringLiteral("Ávila"));
    QVERIFY(!m_form->SignatureDrawn());
    QCOMPARE(m_form->imgFirma()->bitmap().size(), QSize(525, 203));
}

void TestFormRegistro::missingChoiceList_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("specialities");
    QTest::newRow("specialities: both lists empty") << "ESPECIALIDADES.TXT" << 0;
    QTest::newRow("provinces: that list empty") << "PROVINCIAS.TXT" << 4;
}

// Removing the specialities file leaves both lists empty, so the provinces are not read after that
// failure. Removing the provinces file leaves the four specialities, the blank one included.
// Either way exactly one error, naming the full path, is reported, and the screen still comes up.
void TestFormRegistro::missingChoiceList()
{
    QFETCH(QString, file);
    QFETCH(int, specialities);
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("DAT/") + file)));
    m_form = showRegistro();
    QVERIFY(m_form);
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().startsWith(
                 QStringLiteral("Cannot open file \"%1\". ")
                     .arg(QDir(m_dir->path()).filePath(QStringLiteral("DAT/") + file))),
             qPrintable(m_errors.first()));
    QCOMPARE(m_form->cmbEspecialidad()->count(), specialities);
    QCOMPARE(m_form->cmbProvincia()->count(), 0);
    // The rest of the preparation ran before the lists; the start still ran.
    QCOMPARE(m_form->edtNombre()->geometry(), QRect(246, 170, 525, 32));
    QCOMPARE(m_form->imgFirma()->bitmap().size(), QSize(525, 203));

    fill({"Ana", "Pérez", "", "ana@x.es", QString(), QString()});
    sign();
    // No province can be chosen, so the data check refuses.
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), TformRegistro::kMissingData);
}

// With the data module's connection closed, storing fails: one error is reported and no message
// dialog is shown.
void TestFormRegistro::failedStoreStays()
{
    dmDatos->DBconexion().close();
    fill({"Ana", "Pérez", "", "ana@x.es", "Urología", "Badajoz"});
    sign();
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), QString());
    QCOMPARE(m_errors.size(), 1);
    // Kept in memory, but not registered, and the screen stays.
    QCOMPARE(CurrentPhysician.email, QStringLiteral("ana@x.es"));
    QVERIFY(!PhysicianRegistered);
    QVERIFY(!Engine->GoTimer().isActive());
    QCOMPARE(m_window->contenedor()->currentForm(), m_form);
}

// Read through the data module's own connection.
QList<ConsentRecord> TestFormRegistro::consents(int userId)
{
    return ConsentRecords(dmDatos->DBconexion()).forUser(userId);
}

// Row 1 of the grid, which is sorted by surname, is Marta.
void TestFormRegistro::pickMarta()
{
    pick([](TfrmCogerUsuario* dialog) {
        QTableView* grid = dialog->lista();
        const int firstColumn = grid->horizontalHeader()->logicalIndex(0);
        const QRect cell = grid->visualRect(grid->model()->index(1, firstColumn));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        dialog->btnElegir()->click();
    });
}

void TestFormRegistro::narrowListOpensWide()
{
    // A box made narrow for the consent beside it still shows whole entries.
    RegistroChoiceBox* box = m_form->cmbEspecialidad();
    box->setEntries({QStringLiteral("Alergología"),
                     QStringLiteral("Dermatología Médico-Quirúrgica y Venereología")});
    box->setFixedWidth(120);
    box->showPopup();
    QWidget* popup = box->view()->window();
    QTRY_VERIFY(popup->isVisible());
    // The popup must be wider than the widest entry's width hint, even though the box is only 120
    // pixels wide.
    QVERIFY2(popup->width() > box->view()->sizeHintForColumn(0),
             qPrintable(QString::number(popup->width())));
    box->hidePopup();
}

void TestFormRegistro::withoutConsentTextNothingIsAsked()
{
    // A presentation made for the original: registration as it always was.
    QVERIFY(!m_form->Consent());
    QVERIFY(!m_form->txtConsentimiento()->isVisible());
    QVERIFY(!m_form->chkConsentimiento()->isVisible());
    QVERIFY(!m_form->chkComunicaciones()->isVisible());
    fill({"Ana", "Pérez", "", "ana@x.es", "Urología", "Badajoz"});
    sign();
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), QString());
    QVERIFY(PhysicianRegistered);
    // No consent record is written for the new user either.
    QVERIFY(consents(dmDatos->CurrentUserId()).isEmpty());
}

void TestFormRegistro::consentShown()
{
    QVERIFY(m_errors.isEmpty());
    QVERIFY(m_form->Consent());
    ConsentView* view = m_form->txtConsentimiento();
    QVERIFY(view->isVisible());
    QCOMPARE(view->geometry(), QRect(10, 10, 226, 140));
    // CR LF in the file reads as a plain line break on screen.
    QCOMPARE(view->toPlainText(),
             QStringLiteral("Información básica sobre protección de datos.\nResponsable: "
                            "Laboratorio Ejemplo.\n"));
    QVERIFY(view->isReadOnly());
    QCOMPARE(m_form->chkConsentimiento()->text(),
             QStringLiteral("He leído y acepto la información sobre protección de datos"));
    QCOMPARE(m_form->chkConsentimiento()->geometry(), QRect(10, 160, 230, 30));
    QVERIFY(m_form->chkConsentimiento()->isEnabled());
    QCOMPARE(m_form->chkComunicaciones()->text(),
             QStringLiteral("Deseo recibir información promocional"));
    QVERIFY(m_form->chkComunicaciones()->isVisible());
    // Neither ticked for him.
    QVERIFY(!m_form->chkConsentimiento()->isChecked());
    QVERIFY(!m_form->chkComunicaciones()->isChecked());

    // A text longer than its box scrolls, and comes back to its start.
    view->setPlainText(QStringLiteral("Línea\n").repeated(200));
    QScrollBar* bar = view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // A negative vertical angle delta of 240 turns the wheel towards scrolling down.
    QWheelEvent wheel(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QVERIFY(bar->value() > 0);
    view->scrollToTop();
    QCOMPARE(bar->value(), 0);
}

void TestFormRegistro::consentTicks_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("communications");
    QTest::addColumn<QString>("message");
    QTest::newRow("no tick") << false << false << TformRegistro::kMissingConsent;
    QTest::newRow("communications only") << false << true << TformRegistro::kMissingConsent;
    QTest::newRow("accepted") << true << false << QString();
    QTest::newRow("accepted, with communications") << true << true << QString();
}

void TestFormRegistro::consentTicks()
{
    QFETCH(bool, accept);
    QFETCH(bool, communications);
    QFETCH(QString, message);
    fill({"Ana", "Pérez", "", "ana@x.es", "Urología", "Badajoz"});
    sign();
    // Ticked as a finger ticks them.
    for (const auto& [tick, wanted] : {std::pair{m_form->chkConsentimiento(), accept},
                                       std::pair{m_form->chkComunicaciones(), communications}}) {
        QSignalSpy toggled(tick, &QCheckBox::toggled);
        if (wanted)
            QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(12, tick->height() / 2));
        QCOMPARE(toggled.size(), wanted ? 1 : 0);
    }
    const int rowsBefore = storedRows().size();
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), message);
    QVERIFY(m_errors.isEmpty());
    if (!message.isEmpty()) {
        // Nothing stored, the screen stays as it was.
        QVERIFY(!PhysicianRegistered);
        QCOMPARE(storedRows().size(), rowsBefore);
        QVERIFY(!Engine->GoTimer().isActive());
        QCOMPARE(m_form->edtEmail()->text(), QStringLiteral("ana@x.es"));
        QVERIFY(m_form->SignatureDrawn());
        QCOMPARE(m_form->chkComunicaciones()->isChecked(), communications);
        return;
    }
    QVERIFY(PhysicianRegistered);
    QCOMPARE(storedRows().size(), rowsBefore + 1);
    const QList<ConsentRecord> records = consents(dmDatos->CurrentUserId());
    QCOMPARE(records.size(), 1);
    const ConsentRecord& r = records.first();
    // The SHA-256 of the text as shown, decoded from Windows-1252.
    QCOMPARE(r.hash,
             QString::fromLatin1(
                 QCryptographicHash::hash(QStringLiteral("Información básica sobre protección de "
                                                         "datos.\r\nResponsable: Laboratorio "
                                                         "Ejemplo.\r\n")
                                              .toUtf8(),
                                          QCryptographicHash::Sha256)
                     .toHex()));
    // The ticks as the visit stored them (tst_visit: the record's other fields).
    QCOMPARE(r.communications, communications);
}

void TestFormRegistro::consentAcceptedBefore_data()
{
    // Marta's earlier acceptance: its version, the text it was of, her
    // communications tick and whether she withdrew it since.
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("sameText");
    QTest::addColumn<bool>("communications");
    QTest::addColumn<bool>("withdrawn");
    QTest::addColumn<bool>("standing");
    QTest::newRow("this very text") << "2" << true << true << false << true;
    QTest::newRow("this text, communications withdrawn since")
        << "2" << true << true << true << true;
    QTest::newRow("an earlier version") << "1" << false << true << false << false;
    QTest::newRow("the text changed under the same version")
        << "2" << false << false << false << false;
}

// Marta's earlier acceptance is recorded for user 1, 30 days back, and withdrawn marks every
// consent row as withdrawn. Only an acceptance of this version and this text stands, and then the
// pick shows no message; otherwise it shows kConsentChanged. In every row the ticks are cleared,
// the text scrolls back, she must tick again, and a second record is added with communications
// unticked.
void TestFormRegistro::consentAcceptedBefore()
{
    QFETCH(QString, version);
    QFETCH(bool, sameText);
    QFETCH(bool, communications);
    QFETCH(bool, withdrawn);
    QFETCH(bool, standing);
    // Either the screen's own hash or the hash of another text.
    const QString hash = sameText ? m_form->Consent()->hash() : ConsentText::hashOf("Otro texto");
    ConsentRecords records(dmDatos->DBconexion());
    records.add(1, version, hash, QStringLiteral("Estand 1"), communications,
                QDateTime::currentDateTimeUtc().addDays(-30));
    if (withdrawn) {
        QSqlQuery baja = dmDatos->DBconexion().prepare(
            QStringLiteral("UPDATE Consentimientos SET Baja = '2026-01-02T10:00:00Z'"));
        dmDatos->DBconexion().exec(baja);
    }

    // Another text than hers: she is told. Whatever she accepted, she reads
    // this one from its start and accepts it again on the screen.
    m_form->txtConsentimiento()->verticalScrollBar()->setValue(30);
    QCOMPARE(answered([&] { pickMarta(); }), standing ? QString() : TformRegistro::kConsentChanged);
    QCOMPARE(m_form->PickedUserId(), 1);
    QVERIFY(!m_form->chkConsentimiento()->isChecked());
    QVERIFY(!m_form->chkComunicaciones()->isChecked());
    QCOMPARE(m_form->txtConsentimiento()->verticalScrollBar()->value(), 0);
    sign();
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), TformRegistro::kMissingConsent);
    QVERIFY(!PhysicianRegistered);
    QCOMPARE(consents(1).size(), 1);
    QTest::mouseClick(m_form->chkConsentimiento(), Qt::LeftButton, {}, QPoint(12, 15));
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), QString());
    QVERIFY(PhysicianRegistered);
    QVERIFY(m_errors.isEmpty());
    // Her new acceptance is recorded, with the communications she ticked now.
    const QList<ConsentRecord> after = consents(1);
    QCOMPARE(after.size(), 2);
    QCOMPARE(after.last().version, QStringLiteral("2"));
    QCOMPARE(after.last().hash, m_form->Consent()->hash());
    QVERIFY(!after.last().communications);
}

void TestFormRegistro::consentAgainAfterPick()
{
    // Marta accepted this very text before; the operator picks her.
    ConsentRecords(dmDatos->DBconexion())
        .add(1, m_form->Consent()->version(), m_form->Consent()->hash(), QStringLiteral("Estand 1"),
             true, QDateTime::currentDateTimeUtc().addDays(-1));
    const QList<StoredRow> before = storedRows();
    QCOMPARE(answered([&] { pickMarta(); }), QString());
    QCOMPARE(m_form->PickedUserId(), 1);

    // Nothing is stored in her name until she signs and ticks on the screen.
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), TformRegistro::kMissingSignature);
    sign();
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), TformRegistro::kMissingConsent);
    QVERIFY(!PhysicianRegistered);
    const QList<StoredRow> now = storedRows();
    QCOMPARE(now.size(), before.size());
    // Her stored signature is untouched while the checks refuse.
    QCOMPARE(now.first().firma, before.first().firma);
    QCOMPARE(consents(1).size(), 1);

    QTest::mouseClick(m_form->chkConsentimiento(), Qt::LeftButton, {}, QPoint(12, 15));
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), QString());
    QVERIFY(PhysicianRegistered);
    QCOMPARE(consents(1).size(), 2);
    // Once accepted, her row carries the new signature.
    QCOMPARE(storedRows().first().firma, CurrentPhysician.firma);
}

void TestFormRegistro::consentUnreadable()
{
    // The settings name a file that is not there.
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(m_errors.first().contains(QStringLiteral("consentimiento.txt")));
    QVERIFY(!m_form->Consent());
    QCOMPARE(m_form->txtConsentimiento()->toPlainText(), ConsentView::kUnavailable);
    // The box cannot be ticked, so the consent check refuses every time.
    QVERIFY(!m_form->chkConsentimiento()->isEnabled());
    // Nobody can register without the text to accept.
    fill({"Ana", "Pérez", "", "ana@x.es", "Urología", "Badajoz"});
    sign();
    QCOMPARE(answered([&] { m_form->btnContinuarClick(); }), TformRegistro::kMissingConsent);
    QVERIFY(!PhysicianRegistered);
}

// QTEST_MAIN builds the QApplication the widgets need and runs each slot above.
QTEST_MAIN(TestFormRegistro)
#include "tst_formregistro.moc"
