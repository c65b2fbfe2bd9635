// The sample presentation's menu movies, played for real, driving the menu.
#include "support/FormMenuFixture.h"

#include "movie/MoviePlayer.h"
#include "movie/WebEngine.h"
#include "screens/FormMenu.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace menutest;

namespace {

// Section elements handed to the fixture in init(). Only OPCION1 and OPCION3 are listed, both
// naming the same seccion.html, and OPCION2 is not in this list.
const char* kSections = "<Flash_OPCION1 archivo=\"seccion.html\"/>"
                        "<Flash_OPCION3 archivo=\"seccion.html\"/>";

// Copies every file below from into to, keeping each file's path relative to from. With from
// "/p/menu" and a file "/p/menu/img/a.png", mid(from.size()) gives "/img/a.png", so the copy lands
// at to + "/img/a.png" once its folder is made. A failed copy marks the running test failed and
// leaves this helper, but the caller's loop goes on with the next folder. QFile::copy does not
// overwrite, so the target tree must not already hold these files.
void copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QVERIFY(QFile::copy(file, target));
    }
}

} // namespace

// Shows the menu screen over a fixture and lets its web movie load. It then drives the movie by
// running JavaScript in the page, clicking elements by CSS selector. The checks read the fsCommand
// signals that come back and the global menu and request state those commands change.
class TestFormMenuMovie final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void mainMenuEntersASection_data();
    void mainMenuEntersASection();
    void sectionAsksForItsReferences();
    void sectionListsItsCatalogue_data();
    void sectionListsItsCatalogue();

private:
    // The menu screen of CurrentMenu, shown, with its movie loaded.
    std::unique_ptr<TformMenu> showMenu();
    QVariant js(TformMenu& form, const QString& code);
    void click(TformMenu& form, const QString& selector);

    Fixture m_fixture;
};

// Builds the fixture with a background colour and the sections above. It then copies the sample
// presentation's menu folder and three section folders under the fixture's DAT/interfaz, so the
// movies load from the program folder.
void TestFormMenuMovie::init()
{
    m_fixture.setUp(QStringLiteral("$F4F7FB"), QString::fromLatin1(kSections));
    for (const char* folder : {"menu", "opcion1", "opcion2", "opcion3"})
        copyFolder((testpaths::presentationDir() + QStringLiteral("/DAT/interfaz/")) + folder,
                   m_fixture.program(QStringLiteral("DAT/interfaz/")) + folder);
}

void TestFormMenuMovie::cleanup()
{
    m_fixture.tearDown();
}

// The spy is made before show(), so a loaded signal emitted while showing is not missed, and the
// wait runs only if nothing was caught yet. The show is bracketed by the engine's
// before-transition and after-transition calls. A movie that does not load within 20 seconds only
// logs a warning, so the test fails later, at its first script or check.
std::unique_ptr<TformMenu> TestFormMenuMovie::showMenu()
{
    auto form = std::make_unique<TformMenu>(m_fixture.dlgMensaje(), m_fixture.visit());
    form->resize(1024, 768);
    QSignalSpy loaded(form->flashMenu(), &MoviePlayer::loaded);
    Engine->DoBeforeTransition();
    form->show();
    Engine->DoAfterTransition();
    if (loaded.isEmpty() && !loaded.wait(20000))
        qWarning("the movie did not load");
    return form;
}

// Runs the code in the page of the movie player's web view. It then spins the event loop with
// qWaitFor, for at most 10 seconds, until the callback has stored the script's value. On a timeout
// the result is an invalid QVariant, which the callers read as false, 0 or an empty string.
QVariant TestFormMenuMovie::js(TformMenu& form, const QString& code)
{
    QVariant result;
    bool done = false;
    form.flashMenu()->findChild<QWebEngineView*>()->page()->runJavaScript(
        code, [&](const QVariant& value) {
            result = value;
            done = true;
        });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("the movie did not answer");
    return result;
}

// The selector goes unescaped into a single-quoted JavaScript string, so it must not hold a single
// quote. When nothing matches, the script answers false and the check fails with the selector as
// its message. A match is clicked in the page and the script answers true.
void TestFormMenuMovie::click(TformMenu& form, const QString& selector)
{
    QVERIFY2(js(form, QStringLiteral("(function () { var e = document.querySelector('%1');"
                                     " if (!e) return false; e.click(); return true; })()")
                          .arg(selector))
                 .toBool(),
             qPrintable(selector));
}

// In the first row the section goes through registration. In the second, clicking #despues
// postpones registration, so the menu flow follows instead.
void TestFormMenuMovie::mainMenuEntersASection_data()
{
    QTest::addColumn<bool>("later");
    QTest::addColumn<QString>("screen");
    QTest::newRow("registration first") << false << "Registro";
    QTest::newRow("registration postponed") << true << "Menu";
}

void TestFormMenuMovie::mainMenuEntersASection()
{
    QFETCH(bool, later);
    QFETCH(QString, screen);
    // Set before showMenu, which builds the screen of CurrentMenu.
    CurrentMenu = QStringLiteral("MENU");
    const auto form = showMenu();
    QSignalSpy commands(form->flashMenu(), &MoviePlayer::fsCommand);
    if (later) {
        click(*form, QStringLiteral("#despues"));
        QTRY_VERIFY(RegistrationCancelled);
    }
    // The main menu entry whose order is IRA and whose value is 2; the flow answers by making
    // OPCION2 the current menu.
    click(*form, QStringLiteral("[data-orden=IRA][data-valor=\"2\"]"));
    QTRY_COMPARE(CurrentMenu, QStringLiteral("OPCION2"));
    QCOMPARE(Engine->CurrentScreen(), screen);
    QCOMPARE(Engine->GoTimer().interval(), 10);
    QList<ReferenceLine> lines;
    CurrentRequest->ListReferences(lines);
    QVERIFY(!lines.isEmpty());
    QVERIFY(m_fixture.errors.isEmpty());
}

void TestFormMenuMovie::sectionAsksForItsReferences()
{
    CurrentMenu = QStringLiteral("OPCION2");
    // Loaded before the screen is shown, so the movie can offer this section's references.
    CurrentRequest->LoadCatalogue(
        m_fixture.program(QStringLiteral("DAT/Interfaz/OPCION2/XML/REFERENCIAS.XML")));
    const auto form = showMenu();
    QSignalSpy commands(form->flashMenu(), &MoviePlayer::fsCommand);

    // Nothing ticked: the movie sends "undefined", which adds nothing.
    click(*form, QStringLiteral("#pedir"));
    QTRY_COMPARE(commands.size(), 1);
    QCOMPARE(commands.at(0).at(1).toString(), QStringLiteral("undefined"));
    QVERIFY(CurrentRequest->pedido().isEmpty());

    click(*form, QStringLiteral("#referencias input[value=\"1\"]"));
    click(*form, QStringLiteral("#referencias input[value=\"3\"]"));
    click(*form, QStringLiteral("#pedir"));
    QTRY_COMPARE(CurrentRequest->pedido(), (QStringList{"1", "3"}));

    click(*form, QStringLiteral("#enviar"));
    QTRY_COMPARE(Engine->CurrentScreen(), QStringLiteral("Envio"));

    // Back to the menu with references chosen: the sending screen again.
    Engine->GoTimer().stop();
    click(*form, QStringLiteral(".volver"));
    // Counts every fsCommand since the spy was made, including both #pedir clicks; the last one
    // must be the IRA sent by .volver.
    QTRY_COMPARE(commands.size(), 5);
    QCOMPARE(commands.last().at(0).toString(), QStringLiteral("IRA"));
    QCOMPARE(Engine->CurrentScreen(), QStringLiteral("Envio"));
    QCOMPARE(CurrentMenu, QStringLiteral("OPCION2"));

    QVERIFY2(m_fixture.errors.isEmpty(), qPrintable(m_fixture.errors.join('\n')));

    // Three clicks on the logo open the operator's dialog.
    QString shown;
    // The operator's dialog is modal and holds the script call until it is answered. This timer
    // therefore fires from inside that wait, every 5 ms, and finds the dialog. It then records the
    // dialog's class name and rejects it.
    QTimer close;
    close.setInterval(5);
    connect(&close, &QTimer::timeout, this, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            close.stop();
            shown = QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }
    });
    close.start();
    js(*form, QStringLiteral("var l = document.getElementById('logo'); l.click(); l.click(); "
                             "l.click();"));
    QTRY_COMPARE(shown, QStringLiteral("TdlgGestorPedidos"));
}

void TestFormMenuMovie::sectionListsItsCatalogue_data()
{
    QTest::addColumn<QString>("section");
    QTest::newRow("1") << "1";
    QTest::newRow("2") << "2";
    QTest::newRow("3") << "3";
}

// Each section's catalogue must hold at least six references, and the movie must list exactly as
// many inputs. The first reference's text is compared from after its first "> ". For "1> Nombre",
// indexOf gives 1, so mid(3) keeps "Nombre". A text without "> " gives -1 and so loses only its
// first character.
void TestFormMenuMovie::sectionListsItsCatalogue()
{
    QFETCH(QString, section);
    CurrentMenu = QStringLiteral("OPCION") + section;
    CurrentRequest->LoadCatalogue(m_fixture.program(QStringLiteral("DAT/Interfaz/OPCION") +
                                                    section + "/XML/REFERENCIAS.XML"));
    QList<ReferenceLine> lines;
    CurrentRequest->ListReferences(lines);
    QVERIFY(lines.size() >= 6);
    const auto form = showMenu();
    // The movie offers exactly the references its catalogue holds.
    QCOMPARE(
        js(*form, QStringLiteral("document.querySelectorAll('#referencias input').length")).toInt(),
        lines.size());
    QCOMPARE(js(*form, QStringLiteral("document.querySelector('#referencias .texto').innerHTML"))
                 .toString(),
             lines.first().text.mid(lines.first().text.indexOf(QLatin1String("> ")) + 2));
}

// WebEngine::prepareProcess runs before the QApplication is built and warmUp runs after it.
// QTEST_MAIN cannot place calls on both sides, so this main builds the application and runs the
// tests itself.
int main(int argc, char** argv)
{
    WebEngine::prepareProcess();
    QApplication app(argc, argv);
    WebEngine::warmUp();
    TestFormMenuMovie test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formmenu_movie.moc"
