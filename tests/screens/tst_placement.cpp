/*
 * Checks where screens place their controls when the settings give buttons a picture but no
 * position, and give the fields, the order list, the movie and the video little or nothing. Each
 * test builds a screen on a temporary program folder whose DAT/SETTINGS.XML holds kSettings. It
 * then runs the engine's before-transition step and compares widget geometries with fixed
 * rectangles. init sets the globals the screens read (program folder, engine, current request),
 * and cleanup clears them again.
 */
#include "controls/ErrorBox.h"
#include "controls/GlimButton.h"
#include "controls/HtmlCheckList.h"
#include "controls/MessageDialog.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "data/CorvanaOrder.h"
#include "engine/LumoraEngine.h"
#include "movie/MoviePlayer.h"
#include "screens/EntradaVideoPanel.h"
#include "screens/FormEntrada.h"
#include "screens/FormEnvio.h"
#include "screens/FormMenu.h"
#include "screens/FormRegistro.h"
#include "screens/RegistroChoiceBox.h"
#include "visit/Visit.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Buttons with a picture and no place; no element at all for the fields, the
// list, the movie or the video's place.
const char* kSettings =
    "<p><interfaz>"
    "<entrada><fondo/><boton_saltar Estado=\"Normal\"/><media tipo=\"video\" archivo=\"x.wmv\"/>"
    "</entrada>"
    "<menu><fondo/></menu>"
    "<envio><fondo/><boton_Menu Estado=\"Normal\"/><boton_Enviar Estado=\"Normal\"/></envio>"
    "<registro><fondo/><boton_Guardar Estado=\"Normal\"/><boton_Menu Estado=\"Normal\"/>"
    "<EDIT_NOMBRE x=\"300\"/></registro>"
    "</interfaz></p>";

// Qt's default geometry for a child widget that was never placed; a button still at this rectangle
// was never laid out.
const QRect kQtDefault(0, 0, 100, 30);

} // namespace

class TestPlacement final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void controlsKeepTheSampleLayout();
    void movieAndVideoFillTheArea();

private:
    // Prepares the screen as its transition would.
    static void prepare() { Engine->DoBeforeTransition(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TLumoraEngine> m_engine;
    std::unique_ptr<TCorvanaOrder> m_request;
    // One message dialog lent to every screen these tests build, as a main window would lend it.
    MessageDialog m_dlgMensaje;
    // What a main window gives its screens; no CONF.INI here.
    Visit m_visit{IniFile(QString()), QString()};
};

void TestPlacement::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("DAT"))));
    QFile file(m_dir->filePath(QStringLiteral("DAT/SETTINGS.XML")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kSettings);
    file.close();
    // Error reports raised while the screens read the incomplete settings are swallowed, so they
    // neither show nor stop a test.
    ErrorBox::setHook([](const QString&) {});
    // Ends in a slash, as the menu fixture's program(QString()) also does.
    ProgramFolder = m_dir->path() + QLatin1Char('/');
    m_engine = std::make_unique<TLumoraEngine>();
    m_engine->setXmlSettings(file.fileName());
    // Every expected rectangle is measured against this 1024 by 768 area; for example, the movie
    // and video rectangles are exactly (0, 0, 1024, 768).
    m_engine->AreaWidth = 1024;
    m_engine->AreaHeight = 768;
    Engine = m_engine.get();
    m_request = std::make_unique<TCorvanaOrder>();
    CurrentRequest = m_request.get();
}

void TestPlacement::cleanup()
{
    // Each global is cleared before its object is freed, so no global points at freed memory
    // between tests.
    CurrentRequest = nullptr;
    m_request.reset();
    Engine = nullptr;
    m_engine.reset();
    ProgramFolder.clear();
    ErrorBox::setHook({});
}

void TestPlacement::controlsKeepTheSampleLayout()
{
    TformEnvio envio(m_dlgMensaje, m_visit, nullptr);
    // Geometries are read only after prepare(), which runs the step a real screen change runs
    // first.
    prepare();
    const QRect list = envio.lstchkPedido()->geometry();
    for (TGlimButton* button : {envio.btnMenu(), envio.btnEnviar()}) {
        QVERIFY(!button->isHidden());
        QVERIFY(button->geometry() != kQtDefault);
        // The order list and each button must not overlap.
        QVERIFY2(!list.intersects(button->geometry()), "the list covers a button");
    }
    // The list has no element in kSettings, so this is the rectangle it gets without one.
    QCOMPARE(list, QRect(72, 150, 880, 500));

    TformRegistro registro(m_dlgMensaje, m_visit, nullptr);
    prepare();
    QCOMPARE(registro.btnContinuar()->geometry(), QRect(752, 680, 200, 48));
    QCOMPARE(registro.btnMenu()->geometry(), QRect(72, 680, 200, 48));
    // Only what is written moves: "x" alone keeps the sample's row and size.
    QCOMPARE(registro.edtNombre()->geometry(), QRect(300, 170, 525, 32));
    QCOMPARE(registro.edtEmail()->geometry(), QRect(246, 305, 525, 32));
    QCOMPARE(registro.cmbEspecialidad()->geometry(), QRect(246, 350, 258, 32));
    QCOMPARE(registro.cmbProvincia()->geometry(), QRect(513, 350, 258, 32));
}

void TestPlacement::movieAndVideoFillTheArea()
{
    const QRect area(0, 0, 1024, 768);
    TformMenu menu(m_dlgMensaje, m_visit, nullptr);
    prepare();
    QCOMPARE(menu.flashMenu()->geometry(), area);

    TformEntrada entrada(m_dlgMensaje, m_visit, nullptr);
    prepare();
    QCOMPARE(entrada.pnlVideo()->geometry(), area);
    QCOMPARE(entrada.BTNsALTAR()->geometry(), QRect(894, 718, 110, 36));
}

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
