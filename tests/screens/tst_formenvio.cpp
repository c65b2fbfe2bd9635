/*
 * Tests the request-sending screen. Each test builds a program folder with an SQLite connection,
 * an empty orders database and two sample PDFs, then starts the main window straight on the envio
 * screen. It checks how the request list is filled from a catalogue, laid out from settings,
 * ticked with the mouse and sent. init publishes a fresh TdmDatos as the global dmDatos and resets
 * the screen state. start() then writes the settings, opens the database, saves a default user and
 * loads the catalogue before the window shows. Stored orders are read back through a second named
 * connection, which cleanup removes after the program's database is destroyed.
 */
#include "app/Principal.h"
#include "controls/EffectsPanel.h"
#include "controls/ErrorBox.h"
#include "controls/GlimButton.h"
#include "controls/HtmlCheckList.h"
#include "controls/MessageBoxes.h"
#include "controls/MessageDialog.h"
#include "core/ConfIni.h"
#include "core/Globals.h"
#include "data/CorvanaOrder.h"
#include "data/DmDatos.h"
#include "engine/LumoraEngine.h"
#include "screens/FormContainer.h"
#include "screens/FormEnvio.h"
#include "support/ModalAnswer.h"
#include "support/PdfViewerWatch.h"
#include "support/TestPaths.h"
#include "support/TestPdf.h"
#include "support/TestPdfViewer.h"
#include "visit/ScreensState.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// %1 is the lista_Pedido element, possibly empty. Startup goes straight to ENVIO in an 800 by 600
// window, with the menu and registro screens available as destinations.
const char* kSettings =
    "<p><general><Version>1</Version><Nombre Completo=\"Verolax\" Corto=\"Verolax\"/>"
    "<requerimientos><ordenador RAM=\"1\"/><pantalla ancho=\"320\" alto=\"240\" profundidad=\"1\"/>"
    "</requerimientos><drivers><flash version=\"0\"/></drivers><musica activar=\"no\"/></general>"
    "<interfaz><inicializar><ventana ancho=\"800\" alto=\"600\"/><fondo color=\"$102030\"/>"
    "<siguiente ID=\"ENVIO\"/></inicializar>"
    "<envio><fondo color=\"$F0F0F0\"/>"
    "<boton_Menu x=\"10\" y=\"540\" ancho=\"150\" alto=\"40\"/>"
    "<boton_Enviar x=\"640\" y=\"540\" ancho=\"150\" alto=\"40\"/>%1</envio>"
    "<menu><fondo color=\"$00FF00\"/></menu><registro><fondo/></registro></interfaz></p>";

// Places the list at (20, 30), 760 by 480, with its background, text and band colours.
const char* kConfiguredList = "<lista_Pedido x=\"20\" y=\"30\" ancho=\"760\" alto=\"480\" "
                              "color=\"$FFFFF0\" colorTexto=\"$102030\" banda=\"$DCE6F2\"/>";

// Exact texts of the two outcomes. sending compares the dialog's text with them, and a match with
// kStored means the visit ended.
const QString kStored = QStringLiteral("Petición almacenada correctamente");
const QString kNotStored =
    QStringLiteral("No se ha podido grabar la petición en el usuario seleccionado");

// Writes its arguments, one a line, to args.txt beside it.

TRegistroKMX physician(const QString& nombre, const QString& email)
{
    // Builds a record with the given name and e-mail and a fixed first surname; every other field
    // keeps its default.
    TRegistroKMX record;
    record.nombre = nombre;
    record.apellido1 = QStringLiteral("Pérez");
    record.email = email;
    return record;
}

} // namespace

class TestFormEnvio final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stripTags_data();
    void stripTags();
    void fillsTheList_data();
    void fillsTheList();
    void preparesFromSettings_data();
    void preparesFromSettings();
    void colourThatIsNotANumber();
    void sending_data();
    void sending();
    void menuButton();
    void doubleClickOpensTheDocument_data();
    void doubleClickOpensTheDocument();

private:
    // An empty catalogue skips loading references. QVERIFY inside this void helper returns only
    // from the helper, so callers check currentTestFailed() afterwards.
    void start(const QString& list = QString::fromLatin1(kConfiguredList),
               const QString& catalogue = QStringLiteral("seis"),
               const QString& references = QStringLiteral("2,5"));
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Returns the user id and text of each order, oldest first. If the file cannot be opened, the
    // result is a single row with id -1 and the error text, so the comparison fails and shows the
    // reason.
    QList<QPair<int, QString>> storedOrders() const;
    // Returns -1 when no user has that e-mail or the query fails.
    int userId(const QString& email) const;
    // doubleClickOpensTheDocument expects this to hold only "<not run>", since the document is
    // shown inside the program.
    QStringList recorded() const;

    // Installed once in initTestCase and reset in init.
    TestPdfViewer m_viewer;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Also published through the global dmDatos, which cleanup clears before this is destroyed.
    std::unique_ptr<TdmDatos> m_database;
    std::unique_ptr<T_principal> m_window;
    // Borrowed from the window's container and cleared in cleanup before the window goes.
    TformEnvio* m_form = nullptr;
    QStringList m_errors;
    ModalAnswer m_answer;
};

void TestFormEnvio::initTestCase()
{
    m_viewer.install();
}

void TestFormEnvio::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_errors.clear();
    // Reset here and again in cleanup, so each test starts from the same screen state.
    ResetScreensState();
    ErrorBox::setHook([this](const QString& text) { m_errors.append(text); });
    MessageBoxes::setAnswerHook([this](MessageBoxes::Kind, const QString& text) {
        m_errors.append(text);
        return true;
    });
    MessageBoxes::setTerminateHook([](int) {});
    // The connection settings select SQLite. The empty KMX/ORDERS.DB is the file the checking
    // connection later reads.
    writeFile(path(QStringLiteral("DAT/CONF.INI")),
              "[CONEXION]\r\nProvider=SQLite;\r\nData Source=;\r\n");
    writeFile(path(QStringLiteral("KMX/ORDERS.DB")), QByteArray());
    // The page count given to makeTestPdf is what the watch reports after the line number: 1 for
    // 0.pdf, 3 for 3.pdf.
    writeFile(path(QStringLiteral("DAT/interfaz/menu/pdf/0.pdf")), makeTestPdf(1));
    writeFile(path(QStringLiteral("DAT/interfaz/menu/pdf/3.pdf")), makeTestPdf(3));
    m_viewer.reset();
    m_database = std::make_unique<TdmDatos>();
    // The file dialog answers with an empty name, so nothing waits for a user choice.
    m_database->setFileDialog([](const QString&, const QString&) { return QString(); });
    dmDatos = m_database.get();
}

void TestFormEnvio::cleanup()
{
    m_answer.disarm();
    m_form = nullptr;
    m_window.reset();
    dmDatos = nullptr;
    m_database.reset();
    // Removed only after the program's database is gone. Both helpers keep their QSqlDatabase
    // handles local, so no copy of the connection is still alive here.
    QSqlDatabase::removeDatabase(QStringLiteral("envio-check"));
    ErrorBox::setHook({});
    MessageBoxes::setAnswerHook({});
    MessageBoxes::setTerminateHook({});
    ResetScreensState();
}

void TestFormEnvio::start(const QString& list, const QString& catalogue, const QString& references)
{
    writeFile(path(QStringLiteral("DAT/SETTINGS.XML")),
              QString::fromLatin1(kSettings).arg(list).toUtf8());
    m_window = std::make_unique<T_principal>(m_dir->path());
    QVERIFY(m_window->started());
    // The connection is configured and opened only after the window has started on the folder,
    // then the default user is saved.
    m_database->ConfigureConnection(ConfIniPath(ProgramFolder));
    m_database->OpenDatabase();
    m_database->SaveUser(0, physician(QStringLiteral("Luis"), QStringLiteral("luis@example.es")));
    if (!catalogue.isEmpty()) {
        // The catalogue comes from testdata/envio/<catalogue>/REFERENCIAS.XML, and references such
        // as "2,5" are then added to the request.
        CurrentRequest->LoadCatalogue((testpaths::testDataDir() + QStringLiteral("/envio/")) +
                                      catalogue + QStringLiteral("/REFERENCIAS.XML"));
        CurrentRequest->AddReferences(references);
    }
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(qobject_cast<TformEnvio*>(m_window->contenedor()->currentForm()));
    QTRY_VERIFY(!m_window->contenedor()->isTransitionRunning());
    // The static_cast relies on the qobject_cast check just passed.
    m_form = static_cast<TformEnvio*>(m_window->contenedor()->currentForm());
}

QList<QPair<int, QString>> TestFormEnvio::storedOrders() const
{
    // Reuses the named connection if an earlier call created it.
    QSqlDatabase db =
        QSqlDatabase::contains(QStringLiteral("envio-check"))
            ? QSqlDatabase::database(QStringLiteral("envio-check"))
            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("envio-check"));
    db.setDatabaseName(path(QStringLiteral("KMX/ORDERS.DB")));
    if (!db.open())
        return {{-1, db.lastError().text()}};
    QList<QPair<int, QString>> rows;
    QSqlQuery query(QStringLiteral("SELECT idUsuario, Pedido FROM Orders ORDER BY IdOrder"), db);
    while (query.next())
        rows.append({query.value(0).toInt(), query.value(1).toString()});
    return rows;
}

int TestFormEnvio::userId(const QString& email) const
{
    // Called only to create and open the checking connection.
    storedOrders(); // opens the checking connection
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("envio-check")));
    query.prepare(QStringLiteral("SELECT IdUsuario FROM Usuarios WHERE Email = ?"));
    query.addBindValue(email);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

QStringList TestFormEnvio::recorded() const
{
    return m_viewer.recorded();
}

void TestFormEnvio::stripTags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");
    // The list's first line, with its markup stripped, gives the bare monograph title.
    QTest::newRow("monograph") << TformEnvio::kMonograph << "**MonoGrafía de Verolax**";
    QTest::newRow("grey band") << "<BODY bgcolor=\"#c0c0c0\"> Ref <i>1</i>"
                               << " Ref 1";
    QTest::newRow("no markup") << "Texto llano"
                               << "Texto llano";
    QTest::newRow("empty") << ""
                           << "";
    // From each < everything up to the next > is removed, and a < with no later > is kept along
    // with the rest of the text.
    QTest::newRow("< without > keeps the rest") << "a <b>b</b> c < 5 mg"
                                                << "a b c < 5 mg";
    // The first < pairs with the > of <b>, so "< 5 y <b>" goes, and "</b>" goes after it, leaving
    // "dosis x".
    QTest::newRow("< then > far away") << "dosis < 5 y <b>x</b>"
                                       << "dosis x";
    QTest::newRow("> alone stays") << "a > b"
                                   << "a > b";
    QTest::newRow("empty tag") << "a<>b"
                               << "ab";
    QTest::newRow("entities stay") << "&lt;b&gt; &amp;"
                                   << "&lt;b&gt; &amp;";
    // The first < pairs with the first >, so "<<b>" is removed from "a<<b>c>d", leaving "ac>d".
    QTest::newRow("nested <") << "a<<b>c>d"
                              << "ac>d";
}

void TestFormEnvio::stripTags()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QCOMPARE(TformEnvio::StripTags(text), stripped);
}

void TestFormEnvio::fillsTheList_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("references");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QList<int>>("ticked");
    QTest::newRow("2 and 5 of 6") << "seis"
                                  << "2,5" << 7 << QList<int>{0, 2, 5};
    QTest::newRow("catalogue 1, 2 and 4") << "huecos"
                                          << "1,4" << 3 << QList<int>{0, 1};
    // With no catalogue only the monograph line exists, and it is ticked.
    QTest::newRow("no catalogue yet") << ""
                                      << "" << 1 << QList<int>{0};
}

void TestFormEnvio::fillsTheList()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, references);
    QFETCH(int, lines);
    QFETCH(QList<int>, ticked);
    start(QString::fromLatin1(kConfiguredList), catalogue, references);
    if (QTest::currentTestFailed())
        return;
    HtmlCheckList* list = m_form->lstchkPedido();
    QCOMPARE(list->count(), lines);
    QCOMPARE(list->line(0), QStringLiteral("<br><b><I>**MonoGrafía de Verolax**</I><B>"));
    for (int i = 0; i < lines; ++i) {
        QCOMPARE(list->checked(i), ticked.contains(i));
        if (i > 0) {
            QCOMPARE(list->object(i) != 0, ticked.contains(i));
            QCOMPARE(list->line(i).startsWith(QLatin1String("<BODY bgcolor=\"#c0c0c0\"> ")),
                     i % 2 == 1);
        }
    }
    if (catalogue == QLatin1String("seis"))
        QVERIFY(list->line(2).contains(QStringLiteral("Farmacocinética")));
    QVERIFY(m_errors.isEmpty());
}

void TestFormEnvio::preparesFromSettings_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QString>("banda");
    QTest::addColumn<QColor>("selection");
    QTest::newRow("configured") << QString::fromLatin1(kConfiguredList) << QRect(20, 30, 760, 480)
                                << QColor(0xff, 0xff, 0xf0) << QColor(0x10, 0x20, 0x30) << "$DCE6F2"
                                << QColor(0xdc, 0xe6, 0xf2);
    // Without a place the list keeps the sample's, clear of the buttons.
    QTest::newRow("defaults: white on white, the sample's place")
        << "" << QRect(72, 150, 880, 500) << QColor(Qt::white) << QColor(Qt::white) << "$FFFFFF"
        << QColor(Qt::white);
}

void TestFormEnvio::preparesFromSettings()
{
    QFETCH(QString, list);
    QFETCH(QRect, geometry);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    QFETCH(QString, banda);
    QFETCH(QColor, selection);
    start(list);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_form->fondo()->color(), QColor(0xf0, 0xf0, 0xf0));
    QCOMPARE(m_form->fondo()->size(), QSize(800, 600));
    HtmlCheckList* lista = m_form->lstchkPedido();
    QCOMPARE(lista->geometry(), geometry);
    QCOMPARE(lista->color(), background);
    QCOMPARE(lista->textColor(), text);
    // The band is kept on the request as the settings text, not as a colour.
    QCOMPARE(CurrentRequest->banda, banda);
    QCOMPARE(lista->selectionStartColor(), selection);
    QCOMPARE(lista->selectionEndColor(), background);
    QCOMPARE(lista->lineHeight(), 48);
    QCOMPARE(m_form->btnMenu()->geometry(), QRect(10, 540, 150, 40));
    QCOMPARE(m_form->btnEnviar()->geometry(), QRect(640, 540, 150, 40));
    QVERIFY(m_form->btnMenu()->isVisible());
    QVERIFY(!m_form->btnEnviar()->caption().isEmpty());
    QVERIFY(m_errors.isEmpty());
}

void TestFormEnvio::colourThatIsNotANumber()
{
    // Only a position and a text colour that is not a number are given.
    start(QStringLiteral("<lista_Pedido x=\"20\" y=\"30\" colorTexto=\"azul\"/>"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_errors, QStringList{QStringLiteral("'azul' no es un valor entero válido")});
    // The default colour is used and the preparation goes on.
    QCOMPARE(m_form->lstchkPedido()->pos(), QPoint(20, 30));
    // The text colour falls back to white; the list is still placed and filled.
    QCOMPARE(m_form->lstchkPedido()->textColor(), QColor(Qt::white));
    QVERIFY(m_form->lstchkPedido()->count() > 0);
}

void TestFormEnvio::sending_data()
{
    QTest::addColumn<QList<int>>("ticks");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("storedEmail");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("next");

    const QString ana = QStringLiteral("ana.perez@example.es");
    QTest::newRow("monograph and reference 3, in order")
        << QList<int>{0, 3} << true << ana
        << QStringList{"**MonoGrafía de Verolax**", "Tercera referencia: ensayo clínico, 2021."}
        << kStored << "Aceptar"
        << "MENU";
    QTest::newRow("the references asked for") << QList<int>{0, 2, 5} << true << ana
                                              << QStringList{"**MonoGrafía de Verolax**",
                                                             "García L, Ruiz P. Farmacocinética de "
                                                             "verolax.Med Clin. 2020.",
                                                             "Quinta referencia."}
                                              << kStored << "Aceptar"
                                              << "MENU";
    QTest::newRow("nothing ticked")
        << QList<int>{} << true << ana << QStringList{} << kStored << "Aceptar"
        << "MENU";
    QTest::newRow("a < with no >")
        << QList<int>{4} << true << ana << QStringList{"Eficacia en adultos con dosis < 5 mg"}
        << kStored << "Aceptar"
        << "MENU";
    // The lookup ignores case: the order is stored for the row saved with other capitals.
    QTest::newRow("e-mail stored in other capitals")
        << QList<int>{0} << true << "Ana.Perez@Example.ES"
        << QStringList{"**MonoGrafía de Verolax**"} << kStored << "Aceptar"
        << "MENU";
    // No user row has the physician's e-mail, so nothing is stored, the failure message shows with
    // "Cancelar", and the screen still goes to MENU.
    QTest::newRow("no user row with the e-mail") << QList<int>{0, 2} << true << "otra@example.es"
                                                 << QStringList{} << kNotStored << "Cancelar"
                                                 << "MENU";
    // An unregistered physician gets no message and is sent to REGISTRO, and nothing is stored.
    QTest::newRow("not registered") << QList<int>{0, 2} << false << ana << QStringList{} << ""
                                    << ""
                                    << "REGISTRO";
}

void TestFormEnvio::sending()
{
    QFETCH(QList<int>, ticks);
    QFETCH(bool, registered);
    QFETCH(QString, storedEmail);
    QFETCH(QStringList, stored);
    QFETCH(QString, message);
    QFETCH(QString, button);
    QFETCH(QString, next);

    start();
    if (QTest::currentTestFailed())
        return;
    m_database->SaveUser(0, physician(QStringLiteral("Ana"), storedEmail));
    PhysicianRegistered = registered;
    CurrentPhysician = physician(QStringLiteral("Ana"), QStringLiteral("ana.perez@example.es"));
    CurrentMenu = QStringLiteral("OPCION1");

    // The physician ticks and unticks with the mouse.
    HtmlCheckList* list = m_form->lstchkPedido();
    for (int i = 0; i < list->count(); ++i) {
        // Each box is clicked only where its state differs, at the centre of its check rectangle,
        // and the result is checked straight away.
        if (list->checked(i) != ticks.contains(i))
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->checkRect(i).center());
        QCOMPARE(list->checked(i), ticks.contains(i));
    }

    // Runs the click and captures the modal message that appears during it, if any.
    const std::optional<AnsweredMessage> answered =
        m_answer.during([this] { m_form->btnEnviar()->click(); });
    // The target screen is recorded at once, but the change itself waits on GoTimer. It is stopped
    // here, so it does not run during the remaining checks.
    QCOMPARE(Engine->CurrentScreen(), next);
    QVERIFY(Engine->GoTimer().isActive());
    Engine->GoTimer().stop();

    if (message.isEmpty()) {
        QVERIFY(!answered);
        QCOMPARE(CurrentMenu, QStringLiteral("OPCION1"));
    } else {
        QVERIFY(answered);
        QCOMPARE(answered->dialog, m_window->dlgMensaje());
        QCOMPARE(answered->text, message);
        QCOMPARE(answered->caption, button);
        QCOMPARE(answered->buttons, 1);
        QCOMPARE(CurrentMenu, QStringLiteral("MENU"));
    }
    // A stored request ends the visit; a failed one keeps the physician and
    // his choice for another try.
    const bool ended = message == kStored;
    QCOMPARE(PhysicianRegistered, registered && !ended);
    QCOMPARE(CurrentPhysician.email.isEmpty(), ended);
    QCOMPARE(CurrentRequest->pedido().isEmpty(), ended);
    // Orders are expected under the id of the row saved with storedEmail. Where no row exists, the
    // expected list is empty anyway.
    const int id = userId(storedEmail);
    QList<QPair<int, QString>> expected;
    for (const QString& text : std::as_const(stored))
        expected.append({id, text});
    QCOMPARE(storedOrders(), expected);
    QVERIFY(m_errors.isEmpty());
}

void TestFormEnvio::menuButton()
{
    start();
    if (QTest::currentTestFailed())
        return;
    PhysicianRegistered = true;
    RegistrationCancelled = true;
    CurrentPhysician = physician(QStringLiteral("Luis"), QStringLiteral("luis@example.es"));
    // The menu button shows no message and stores nothing. It sets the menu to "menu", clears
    // RegistrationCancelled and goes to "Menu".
    QVERIFY(!m_answer.during([this] { m_form->btnMenu()->click(); }));
    QCOMPARE(CurrentMenu, QStringLiteral("menu"));
    QVERIFY(!RegistrationCancelled);
    QCOMPARE(Engine->CurrentScreen(), QStringLiteral("Menu"));
    Engine->GoTimer().stop();
    QVERIFY(storedOrders().isEmpty());
}

void TestFormEnvio::doubleClickOpensTheDocument_data()
{
    QTest::addColumn<int>("line");
    QTest::newRow("monograph: 0.pdf") << 0;
    QTest::newRow("reference 3: 3.pdf") << 3;
}

void TestFormEnvio::doubleClickOpensTheDocument()
{
    QFETCH(int, line);
    start();
    if (QTest::currentTestFailed())
        return;
    // The documents are always the main menu's, whatever the section.
    CurrentMenu = QStringLiteral("OPCION2");
    HtmlCheckList* list = m_form->lstchkPedido();
    // The point is 80 pixels right of the check box, on the line's vertical centre, so the
    // double-click lands on the text; a click on the box toggles it instead.
    const QPoint onText(list->checkRect(line).right() + 80, list->lineRect(line).center().y());
    // Created before the double-click, so it catches the document being shown.
    PdfViewerWatch watch;
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onText);
    QCOMPARE(list->itemIndex(), line);
    // Shown inside the program, until it is closed.
    QCOMPARE(watch.shown, QStringList{QStringLiteral("%1: %2").arg(line).arg(line == 0 ? 1 : 3)});
    QCOMPARE(recorded(), QStringList{QStringLiteral("<not run>")});
    QVERIFY(m_errors.isEmpty());
}

// QTEST_MAIN provides main, creating the application object and running the fixture.
QTEST_MAIN(TestFormEnvio)
#include "tst_formenvio.moc"
