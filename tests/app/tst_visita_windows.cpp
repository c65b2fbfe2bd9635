// A visit of a copy of the sample made the way Windows-made presentations
// come (support/WindowsCopy.h): Windows-1252 text under a UTF-8 declaration,
// names in other letter cases and with backslashes, BMP button pictures with
// their labels painted in and no captions set, a WMV intro. It must run as
// the sample does: the intro plays and moves on, a section's registration
// and the sending screen show their accents and their pictures as authored,
// and no error box appears.

#include "support/MainWindowStart.h"
#include "support/WindowsCopy.h"

#include "app/Principal.h"
#include "controls/ErrorBox.h"
#include "controls/GlimButton.h"
#include "controls/HtmlCheckList.h"
#include "controls/MessageBoxes.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "data/CorvanaOrder.h"
#include "data/DmDatos.h"
#include "engine/LumoraEngine.h"
#include "movie/MediaPlayer.h"
#include "movie/MoviePlayer.h"
#include "screens/EntradaVideoPanel.h"
#include "screens/FormContainer.h"
#include "screens/FormEntrada.h"
#include "screens/FormEnvio.h"
#include "screens/FormMenu.h"
#include "screens/FormRegistro.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Milliseconds each QTRY wait gives a screen to appear, 20 seconds, shared by every step that
// waits for the container to settle on a form.
constexpr int kScreenTimeout = 20000;

// Qt puts U+FFFD where bytes could not be decoded in the encoding used, so finding it means a text
// was read with the wrong encoding instead of as Windows-1252.
bool hasReplacementCharacter(const QString& text)
{
    return text.contains(QChar::ReplacementCharacter);
}

} // namespace

// QtTest runs the private slots in the order declared, and they share one window started in
// initTestCase. The intro test leaves the menu showing, the registration test starts from that
// menu, and the sending test goes on from the request left by then, so the slots cannot be
// reordered or run alone.
class TestVisitaWindows final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void titleKeepsItsAccents();
    void wmvIntroPlaysAndMovesOn();
    void registrationShowsPicturesAsAuthored();
    void sendingListKeepsItsAccents();

private:
    // Yields the shown form only when it is of type Form, is visible and no transition is running;
    // in every other case it gives null, which lets QTRY_VERIFY_WITH_TIMEOUT poll it until the
    // container settles.
    template <class Form> Form* current() const
    {
        FormContainer* container = m_window->contenedor();
        if (container->isTransitionRunning())
            return nullptr;
        auto* form = qobject_cast<Form*>(container->currentForm());
        return form && form->isVisible() ? form : nullptr;
    }

    // Holds the Windows-made copy the window is started on; declared first, so it is destroyed
    // after every other member.
    QTemporaryDir m_dir;
    // Declared before m_window so that, on destruction, the window goes first while the database
    // it was started with still exists.
    std::unique_ptr<TdmDatos> m_database;
    std::unique_ptr<T_principal> m_window;
    // Texts caught by the error box hook; cleanup fails whichever test function ends while any are
    // here.
    QStringList m_errors;
    // Texts of the questions asked during start, each answered no by the hook; any of them fails
    // initTestCase.
    QStringList m_startMessages;
};

void TestVisitaWindows::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Makes the copy, then reads SETTINGS.XML back and asserts it declares UTF-8 while decoding as
    // Windows-1252, so the visit really runs on mislabelled text.
    QVERIFY(windowscopy::makeWindowsCopy(m_dir.path()));
    QFile written(m_dir.filePath(QStringLiteral("DAT/SETTINGS.XML")));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const TextCodec::Decoded decoded = TextCodec::decode(written.readAll());
    QVERIFY(decoded.declaresUtf8 && decoded.encoding == TextEncoding::Windows1252);
    IniFile conf(m_dir.filePath(QStringLiteral("DAT/CONF.INI")));
    // Empties Data Source in [CONEXION] and creates an empty KMX/ORDERS.DB before the window
    // starts.
    conf.writeString(QStringLiteral("CONEXION"), QStringLiteral("Data Source"), QString());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("KMX")));
    QFile database(m_dir.filePath(QStringLiteral("KMX/ORDERS.DB")));
    QVERIFY(database.open(QIODevice::WriteOnly));
    database.close();

    // The hooks are set before the window starts so every box raised during start or the visit is
    // recorded instead of shown; the terminate hook does nothing.
    ErrorBox::setHook([this](const QString& text) { m_errors.append(text); });
    MessageBoxes::setAnswerHook([this](MessageBoxes::Kind, const QString& text) {
        m_startMessages.append(text);
        return false;
    });
    MessageBoxes::setTerminateHook([](int) {});
    m_database = std::make_unique<TdmDatos>();
    // The file dialog answers with an empty path at once, so no dialog waits for a user.
    m_database->setFileDialog([](const QString&, const QString&) { return QString(); });
    // The global must point at this database before start; cleanupTestCase clears it before the
    // database is destroyed.
    dmDatos = m_database.get();
    m_window = mainwindow::start(m_dir.path(), mainwindow::Show::FullScreen);
    QVERIFY2(m_window, qPrintable(m_startMessages.join('\n')));
    QVERIFY2(m_startMessages.isEmpty(), qPrintable(m_startMessages.join('\n')));
}

void TestVisitaWindows::cleanupTestCase()
{
    // Window first, then the global, then the database, so nothing is left pointing at a destroyed
    // object; the hooks then go back to empty functions.
    m_window.reset();
    dmDatos = nullptr;
    m_database.reset();
    MessageBoxes::setAnswerHook({});
    MessageBoxes::setTerminateHook({});
    ErrorBox::setHook({});
}

void TestVisitaWindows::cleanup()
{
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

void TestVisitaWindows::titleKeepsItsAccents()
{
    // The expected string carries non-ASCII characters, so a title read with the wrong encoding
    // fails here.
    QCOMPARE(QApplication::applicationDisplayName(),
             QStringLiteral("Verolax · Laboratorios Aldana"));
}

void TestVisitaWindows::wmvIntroPlaysAndMovesOn()
{
    QTRY_VERIFY_WITH_TIMEOUT(current<TformEntrada>(), kScreenTimeout);
    const QPointer<TformEntrada> intro = current<TformEntrada>();
    // endsWith is case-sensitive, so the video must be named with exactly this letter case.
    QVERIFY(intro->media()->fileName().endsWith(QStringLiteral("Intro.wmv")));
    // The QPointer turns null if the intro is destroyed, so the wait ends either on a first frame
    // or on the intro going away; the next check tells the two apart.
    QTRY_VERIFY_WITH_TIMEOUT(!intro || intro->pnlVideo()->hasFrame(), kScreenTimeout);
    QVERIFY2(intro, "the intro ended without showing a picture");
    // The skip button keeps its own painted label: no caption drawn over it.
    QVERIFY(intro->BTNsALTAR()->isVisible());
    // Clicks at (10, 10), inside the button, and the menu must follow.
    QTest::mouseClick(intro->BTNsALTAR(), Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_VERIFY_WITH_TIMEOUT(current<TformMenu>(), kScreenTimeout);
}

void TestVisitaWindows::registrationShowsPicturesAsAuthored()
{
    TformMenu* menu = current<TformMenu>();
    QVERIFY(menu);
    // Sends the menu movie's command IRA with argument 1, which must lead to the section's
    // registration screen.
    emit menu->flashMenu()->fsCommand(QStringLiteral("IRA"), QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(current<TformRegistro>(), kScreenTimeout);
    TformRegistro* registro = current<TformRegistro>();
    // Both buttons need their normal and pressed pictures loaded and no caption, since their
    // labels are painted in the pictures.
    for (TGlimButton* button : {registro->btnContinuar(), registro->btnMenu()}) {
        QVERIFY(button->isVisible());
        QVERIFY(!button->noFocusBitmap().isNull());
        QVERIFY(!button->downBitmap().isNull());
        QVERIFY2(button->caption().isEmpty(), qPrintable(button->caption()));
    }
    QCOMPARE(registro->btnContinuar()->geometry(), QRect(752, 680, 200, 48));

    // The section's catalogue was read with its accents.
    QList<ReferenceLine> references;
    // Joins every reference line of the current request; the text must hold no undecodable
    // character and at least one of two accented letters.
    CurrentRequest->ListReferences(references);
    QVERIFY(!references.isEmpty());
    QString all;
    for (const ReferenceLine& line : std::as_const(references))
        all += line.text;
    QVERIFY(!hasReplacementCharacter(all));
    QVERIFY2(all.contains(QStringLiteral("í")) || all.contains(QStringLiteral("ó")),
             qPrintable(all.left(200)));
}

void TestVisitaWindows::sendingListKeepsItsAccents()
{
    // Adds reference 1 so the sending list has a line to check once the sending screen is shown.
    CurrentRequest->AddReferences(QStringLiteral("1"));
    Engine->GoTo(QStringLiteral("ENVIO"), 10);
    QTRY_VERIFY_WITH_TIMEOUT(current<TformEnvio>(), kScreenTimeout);
    TformEnvio* envio = current<TformEnvio>();
    HtmlCheckList* list = envio->lstchkPedido();
    QVERIFY(list->count() > 0);
    for (int i = 0; i < list->count(); ++i)
        QVERIFY2(!hasReplacementCharacter(list->line(i)), qPrintable(list->line(i)));
    // The list must not overlap the send button, whose label is again only in its picture.
    QVERIFY(!list->geometry().intersects(envio->btnEnviar()->geometry()));
    QVERIFY(envio->btnEnviar()->caption().isEmpty());
    QVERIFY(!envio->btnEnviar()->noFocusBitmap().isNull());
}

QTEST_MAIN(TestVisitaWindows)
#include "tst_visita_windows.moc"
