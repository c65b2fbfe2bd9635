/*
 * Checks how TLumoraEngine turns a screen element of a settings XML into a transition object, and
 * how it loads a background picture into an EffectsPanel. initTestCase writes a temporary DAT
 * folder with a grayscale mask, two colour PNGs and SETTINGS.XML. Each pantalla child in that file
 * carries one variant of the transicion, Transicion*, MascaraBitmap, bitmap and tipo attributes.
 * The engine reads that file once, and every test reuses it. Tests name an element as
 * "pantalla/<element>" and compare the class, duration and shape settings of what is created, the
 * mask fallback, the one-shot callbacks, the error reporting and the background modes.
 */
#include "controls/EffectsPanel.h"
#include "controls/ErrorBox.h"
#include "engine/LumoraEngine.h"
#include "transitions/BlendTransition.h"
#include "transitions/BmpMaskTransition.h"
#include "transitions/CircleTransition.h"
#include "transitions/DiagonalTransition.h"
#include "transitions/FlickerFreeTransition.h"
#include "transitions/InterlacedTransition.h"
#include "transitions/RadialTransition.h"
#include "transitions/RollTransition.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestEngineTransitions final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void kinds_data();
    void kinds();
    void shapedSettings_data();
    void shapedSettings();
    void maskFallsBackToBlend();
    void eventsReachTheEngineOnce();
    void notANumber();
    void backgrounds_data();
    void backgrounds();
    void backgroundsShareOneDecodedPicture();

private:
    // Lives as long as the test object, so the files written in initTestCase stay for every test.
    QTemporaryDir m_dir;
    // One engine for all tests: anything it remembers, such as LastTransition or decoded pictures,
    // carries from test to test.
    TLumoraEngine m_engine;
};

void TestEngineTransitions::initTestCase()
{
    const QString dat = m_dir.filePath(QStringLiteral("DAT/"));
    QDir().mkpath(dat + QStringLiteral("pantalla"));
    QImage mask(16, 16, QImage::Format_Grayscale8);
    // An 8-bit grayscale mask; color.png below is RGB32, so the color8 element gives a mask that
    // is not grayscale.
    mask.fill(128);
    QVERIFY(mask.save(dat + QStringLiteral("pantalla/mascara.png")));
    QImage colour(16, 16, QImage::Format_RGB32);
    colour.fill(Qt::red);
    QVERIFY(colour.save(dat + QStringLiteral("pantalla/fondo.png")));
    // The same red image under two names: fondo.png for backgrounds, color.png as a colour mask.
    QVERIFY(colour.save(dat + QStringLiteral("pantalla/color.png")));
    QFile file(dat + QStringLiteral("SETTINGS.XML"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Attribute values mix capitals and small letters to exercise case-insensitive matching;
    // "mala" has a non-integer time and "falta" names a file that does not exist.
    file.write(R"(<p><pantalla>
        <alfa transicion="alfa"/><alfa500 transicion="ALFA" TransicionTiempo="500"/>
        <no transicion="NO"/><nominus transicion="no"/><ninguna/><vacia transicion=""/>
        <circulo transicion="CIRCULO" TransicionSuavidad="9" TransicionEstilo="2" TransicionSubEstilo="1"/>
        <circulo3 transicion="circulo" TransicionSuavidad="3"/>
        <diagonal transicion="DIAGONAL"/><radial transicion="RADIAL"/>
        <entrelazado transicion="ENTRELAZADO"/><rollo transicion="ROLLO" TransicionTiempo="700"/>
        <mascara transicion="MASCARA" MascaraBitmap="mascara.png"/>
        <sinmascara transicion="MASCARA" MascaraBitmap="nada.png" TransicionTiempo="300"/>
        <color8 transicion="MASCARA" MascaraBitmap="color.png"/>
        <otra transicion="CORTINA"/><alpha transicion="ALPHA"/><mala transicion="ALFA" TransicionTiempo="rapido"/>
        <mosaico bitmap="fondo.png" tipo="mosaico"/><centrado bitmap="FONDO.PNG" tipo="CENTRADO"/>
        <otro bitmap="fondo.png" tipo="ESTIRADO"/><falta bitmap="nada.png" tipo="MOSAICO"/>
    </pantalla></p>)");
    file.close();
    m_engine.setXmlSettings(dat + QStringLiteral("SETTINGS.XML"));
}

void TestEngineTransitions::kinds_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("duration");
    // Rows without TransicionTiempo expect 2000 ms for most kinds, 1000 for the mask and 0 for no
    // transition, so each kind has its own default.
    QTest::newRow("alfa in small letters") << "alfa"
                                           << "BlendTransition" << 2000;
    QTest::newRow("alfa with time") << "alfa500"
                                    << "BlendTransition" << 500;
    QTest::newRow("NO") << "no"
                        << "FlickerFreeTransition" << 0;
    QTest::newRow("no") << "nominus"
                        << "FlickerFreeTransition" << 0;
    QTest::newRow("absent word") << "ninguna"
                                 << "FlickerFreeTransition" << 0;
    QTest::newRow("empty word") << "vacia"
                                << "FlickerFreeTransition" << 0;
    // "nada" is not in the XML at all, yet a transition is still created.
    QTest::newRow("missing element") << "nada"
                                     << "FlickerFreeTransition" << 0;
    QTest::newRow("circle") << "circulo"
                            << "CircleTransition" << 2000;
    QTest::newRow("diagonal") << "diagonal"
                              << "DiagonalTransition" << 2000;
    QTest::newRow("radial") << "radial"
                            << "RadialTransition" << 2000;
    QTest::newRow("interlaced") << "entrelazado"
                                << "InterlacedTransition" << 2000;
    QTest::newRow("roll") << "rollo"
                          << "RollTransition" << 700;
    QTest::newRow("mask") << "mascara"
                          << "BmpMaskTransition" << 1000;
    QTest::newRow("unknown word shows the screen as NO does") << "otra"
                                                              << "FlickerFreeTransition" << 0;
    // Only the word ALFA selects a blend; ALPHA is treated like any unknown word.
    QTest::newRow("ALPHA, the English word") << "alpha"
                                             << "FlickerFreeTransition" << 0;
}

void TestEngineTransitions::kinds()
{
    QFETCH(QString, element);
    QFETCH(QString, className);
    QFETCH(int, duration);
    const auto transition = m_engine.CreateTransition(QStringLiteral("pantalla/") + element);
    QVERIFY(transition);
    // metaObject()->className() gives the most-derived class declaring Q_OBJECT, so this tells the
    // concrete transition class apart through the base pointer.
    QCOMPARE(QString::fromLatin1(transition->metaObject()->className()), className);
    QCOMPARE(transition->duration(), duration);
    // Every kind, including the no-transition one, can be aborted with Escape.
    QVERIFY(transition->abortOnEscape());
}

void TestEngineTransitions::shapedSettings_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("smoothing");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("subStyle");
    // TransicionSuavidad="9" is capped to 5, while TransicionEstilo 2 and TransicionSubEstilo 1
    // are read unchanged.
    QTest::newRow("capped at 5") << "circulo" << 5 << 2 << 1;
    QTest::newRow("3 stays 3") << "circulo3" << 3 << 0 << 0;
    // With no attributes, smoothing defaults to 5 and both styles default to 0.
    QTest::newRow("default 5") << "radial" << 5 << 0 << 0;
}

void TestEngineTransitions::shapedSettings()
{
    QFETCH(QString, element);
    QFETCH(int, smoothing);
    QFETCH(int, style);
    QFETCH(int, subStyle);
    const auto transition = m_engine.CreateTransition(QStringLiteral("pantalla/") + element);
    // qobject_cast gives null unless the object derives from ShapeTransition, so the QVERIFY also
    // proves that circle and radial share that base.
    auto* shaped = qobject_cast<ShapeTransition*>(transition.get());
    QVERIFY(shaped);
    QCOMPARE(shaped->smoothing(), smoothing);
    QCOMPARE(shaped->style(), style);
    QCOMPARE(shaped->subStyle(), subStyle);
}

void TestEngineTransitions::maskFallsBackToBlend()
{
    const auto mask = m_engine.CreateTransition(QStringLiteral("pantalla/mascara"));
    // With no TransicionSuavidad, the mask's smoothing is 1, unlike the shape default of 5.
    QCOMPARE(static_cast<BmpMaskTransition*>(mask.get())->smoothing(), 1);
    QVERIFY(mask->isUsable());
    // LastTransition returns the most recently created transition of the given kind as a raw
    // pointer.
    QCOMPARE(m_engine.LastTransition(TransitionKind::BitmapMask), mask.get());
    // A missing mask file and a colour mask both fall back to a BlendTransition, which is recorded
    // under Blend and not BitmapMask.
    for (const char* element : {"pantalla/sinmascara", "pantalla/color8"}) {
        const auto fallback = m_engine.CreateTransition(QString::fromLatin1(element));
        QVERIFY(qobject_cast<BlendTransition*>(fallback.get()));
        QCOMPARE(m_engine.LastTransition(TransitionKind::Blend), fallback.get());
    }
    // The fallback keeps the element's own TransicionTiempo of 300.
    QCOMPARE(m_engine.CreateTransition(QStringLiteral("pantalla/sinmascara"))->duration(), 300);
}

void TestEngineTransitions::eventsReachTheEngineOnce()
{
    int before = 0;
    int after = 0;
    // Callbacks are set on the engine; the transition's run calls reach them.
    m_engine.OnBeforeTransition = [&] {
        ++before;
    };
    m_engine.OnAfterTransition = [&] {
        ++after;
    };
    const auto transition = m_engine.CreateTransition(QStringLiteral("pantalla/no"));
    transition->runBeforeTransition();
    transition->runAfterTransition();
    transition->runBeforeTransition();
    transition->runAfterTransition();
    // The second pair of calls leaves both counts at 1: each callback runs only once.
    QCOMPARE(before, 1);
    QCOMPARE(after, 1);
}

void TestEngineTransitions::notANumber()
{
    // The error box tells the author, and the default keeps the screen coming.
    QStringList errors;
    // The hook collects the message text instead of showing a box; resetting it right after keeps
    // later tests from writing to this local list.
    ErrorBox::setHook([&](const QString& text) { errors.append(text); });
    const auto transition = m_engine.CreateTransition(QStringLiteral("pantalla/mala"));
    ErrorBox::setHook({});
    QVERIFY(transition);
    // A non-integer TransicionTiempo falls back to the default of 2000.
    QCOMPARE(transition->duration(), 2000);
    QCOMPARE(errors, QStringList{QStringLiteral("'rapido' no es un valor entero válido")});
}

void TestEngineTransitions::backgrounds_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("pictureLoaded");
    QTest::addColumn<int>("mode");
    QTest::newRow("mosaico in small letters") << "mosaico" << true << int(PictureMode::Tile);
    // The file is written as fondo.png but named FONDO.PNG, so the file lookup ignores letter
    // case.
    QTest::newRow("centrado, file in capitals") << "centrado" << true << int(PictureMode::Center);
    // ESTIRADO is not a known mode, so the Zoom set beforehand stays.
    QTest::newRow("other word keeps the mode") << "otro" << true << int(PictureMode::Zoom);
    // The picture stays the 4x4 one, but the mode still changes to Tile.
    QTest::newRow("missing file keeps the picture") << "falta" << false << int(PictureMode::Tile);
    QTest::newRow("missing element changes nothing") << "nada" << false << int(PictureMode::Zoom);
}

void TestEngineTransitions::backgrounds()
{
    QFETCH(QString, element);
    QFETCH(bool, pictureLoaded);
    QFETCH(int, mode);
    EffectsPanel panel;
    // A known mode and a 4x4 blue picture are set first, so a loaded 16x16 picture can be told
    // apart from an unchanged one.
    panel.setPictureMode(PictureMode::Zoom);
    QPixmap previous(4, 4);
    previous.fill(Qt::blue);
    panel.setPicture(previous);
    m_engine.LoadBackground(&panel, QStringLiteral("pantalla/") + element);
    QCOMPARE(panel.picture().size(), pictureLoaded ? QSize(16, 16) : QSize(4, 4));
    QCOMPARE(int(panel.pictureMode()), mode);
}

void TestEngineTransitions::backgroundsShareOneDecodedPicture()
{
    // The main window and a screen naming one file, in any letter case.
    EffectsPanel window;
    EffectsPanel screen;
    m_engine.LoadBackground(&window, QStringLiteral("pantalla/mosaico"));
    m_engine.LoadBackground(&screen, QStringLiteral("pantalla/centrado"));
    QVERIFY(!window.picture().isNull());
    // Equal QPixmap cache keys mean both panels hold the same pixmap data, decoded once for two
    // spellings of one file name.
    QCOMPARE(screen.picture().cacheKey(), window.picture().cacheKey());
}

QTEST_MAIN(TestEngineTransitions)
#include "tst_enginetransitions.moc"
