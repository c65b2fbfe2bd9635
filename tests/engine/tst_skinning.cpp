/*
 * Checks how TLumoraEngine applies one settings element to a TGlimButton. PlaceControl sets only
 * the geometry; SkinButton also sets visibility, pressed and enabled state, pictures, caption,
 * font, colours and text margins. initTestCase writes four solid-colour 10x10 pictures and one
 * settings document into a temporary DAT folder and loads it into the shared engine, so that slot
 * must run first. init runs before each case and replaces the button with a fresh one of known
 * geometry, font and text colour, so every case can tell what skinning changed from what it left
 * alone. Cases that need a second clean button call init themselves.
 */
#include "controls/ErrorBox.h"
#include "controls/GlimButton.h"
#include "engine/LumoraEngine.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSkinning final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void placeControl_data();
    void placeControl();
    void hiddenButtons_data();
    void hiddenButtons();
    void pictures();
    void captionOverPictures_data();
    void captionOverPictures();
    void fontStyleAndColours_data();
    void fontStyleAndColours();
    void onlyPositionKeepsTheRest();
    void sampleButtons();
    void notANumber();

private:
    // Declared first, so it is destroyed after the engine and the widgets that used its files.
    QTemporaryDir m_dir;
    TLumoraEngine m_engine;
    // Gives centring an 800x600 area and, as Qt parent, deletes the last button when the test
    // object goes away.
    QWidget m_parent;
    // Owned by m_parent; init deletes the previous button before making the next.
    TGlimButton* m_button = nullptr;
};

void TestSkinning::initTestCase()
{
    const QString dat = m_dir.filePath(QStringLiteral("DAT/"));
    QDir().mkpath(dat + QStringLiteral("p"));
    // Each colour goes to one picture role in the fotos element, so the pixel read back shows
    // which file landed in which slot.
    for (const auto& [name, color] : {std::pair{"n.png", Qt::red}, std::pair{"r.png", Qt::green},
                                      std::pair{"d.png", Qt::blue}, std::pair{"x.png", Qt::gray}}) {
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(color);
        QVERIFY(image.save(dat + QStringLiteral("p/") + QLatin1String(name)));
    }
    QFile file(dat + QStringLiteral("SETTINGS.XML"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each child of p exercises one rule; malo and malcolor put words where numbers are expected.
    file.write(R"(<s><p>
        <centro x="-1" y="-1" ancho="201" alto="41"/><fijo x="5" y="6" ancho="70" alto="20"/>
        <vacio/><oculto x="1" y="1" BitmapNormal="n.png" Estado="oculto"/>
        <pres x="1" Estado="Presionado"/><des x="1" Estado="DESHABILITADO"/>
        <fotos BitmapNormal="n.png" BitmapRoll="r.png" BitmapPresionado="d.png" BitmapDeshabilitado="x.png"/>
        <faltan BitmapNormal="nada.png" BitmapRoll="r.png"/>
        <negrita Estilo="NEGRITA,SUBRAYADO" ColorNormal="$0000FF" ColorRoll="$FF0000" Fuente="Liberation Serif" Tamano="17"/>
        <blanco Estilo="negrita, SUBRAYADO,CURSIVA"/>
        <margenes MargenIzquierdoTexto="7" MargenDerechoTexto="9"/>
        <solo x="30" y="40"/><malo x="izquierda"/>
        <rotulo BitmapNormal="n.png" Texto="Enviar solicitud"/><solotexto x="1" Texto="Volver"/><malcolor ColorNormal="rojo"/>
    </p></s>)");
    file.close();
    m_engine.setXmlSettings(dat + QStringLiteral("SETTINGS.XML"));
    m_parent.resize(800, 600);
}

void TestSkinning::init()
{
    delete m_button;
    m_button = new TGlimButton(&m_parent);
    // Known starting values: elements that omit a setting must leave these exactly as they are.
    m_button->setGeometry(10, 20, 100, 30);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(11);
    m_button->setFont(font);
    m_button->setFontColor(QColor(1, 2, 3));
}

void TestSkinning::placeControl_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QRect>("geometry");
    // -1 centres in the 800x600 parent with integer division: (800 - 201) / 2 = 299.5 truncates to
    // 299, and (600 - 41) / 2 = 279.5 truncates to 279.
    QTest::newRow("-1 centres with truncation") << "centro" << QRect(299, 279, 201, 41);
    QTest::newRow("fixed") << "fijo" << QRect(5, 6, 70, 20);
    // PlaceControl still reports success for a missing element and leaves the button where init
    // put it.
    QTest::newRow("missing element keeps the place") << "nada" << QRect(10, 20, 100, 30);
}

void TestSkinning::placeControl()
{
    QFETCH(QString, element);
    QFETCH(QRect, geometry);
    QVERIFY(m_engine.PlaceControl(m_button, QStringLiteral("p/") + element));
    QCOMPARE(m_button->geometry(), geometry);
}

void TestSkinning::hiddenButtons_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("enabled");
    // A missing element, or one with no attributes, hides the button. Estado is matched without
    // regard to case: oculto hides, Presionado presses and DESHABILITADO disables.
    QTest::newRow("missing element") << "nada" << false << false << true;
    QTest::newRow("no attributes") << "vacio" << false << false << true;
    QTest::newRow("oculto in small letters") << "oculto" << false << false << true;
    QTest::newRow("presionado") << "pres" << true << true << true;
    QTest::newRow("deshabilitado") << "des" << true << false << false;
}

void TestSkinning::hiddenButtons()
{
    QFETCH(QString, element);
    QFETCH(bool, visible);
    QFETCH(bool, down);
    QFETCH(bool, enabled);
    // The parent is shown because isVisible is false for any child of a hidden widget, which would
    // hide the effect of Estado.
    m_parent.show();
    m_button->setGroupIndex(1); // Down only takes effect in a group
    m_button->setAllowAllUp(true);
    m_engine.SkinButton(m_button, QStringLiteral("p/") + element);
    QCOMPARE(m_button->isVisible(), visible);
    QCOMPARE(m_button->isDown(), down);
    QCOMPARE(m_button->isEnabled(), enabled);
    m_parent.hide();
}

void TestSkinning::pictures()
{
    // BitmapNormal fills noFocusBitmap and BitmapRoll fills bitmap, so role names and getters do
    // not pair up by name. With all four pictures loaded, boNothingTransparent is set.
    m_engine.SkinButton(m_button, QStringLiteral("p/fotos"));
    QCOMPARE(m_button->noFocusBitmap().pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(m_button->bitmap().pixelColor(0, 0), QColor(Qt::green));
    QCOMPARE(m_button->downBitmap().pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(m_button->disabledBitmap().pixelColor(0, 0), QColor(Qt::gray));
    QVERIFY(m_button->options().testFlag(TGlimButtonOption::boNothingTransparent));

    init();
    // faltan names a file that does not exist. That slot stays null while the other picture still
    // loads, and boNothingTransparent is not set.
    m_engine.SkinButton(m_button, QStringLiteral("p/faltan"));
    QVERIFY(m_button->noFocusBitmap().isNull());
    QVERIFY(!m_button->options().testFlag(TGlimButtonOption::boNothingTransparent));
    QCOMPARE(m_button->bitmap().pixelColor(0, 0), QColor(Qt::green));
}

void TestSkinning::captionOverPictures_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("caption");
    // With pictures and no Texto the caption is cleared. A Texto replaces the caption whether or
    // not there are pictures. With neither, the caption set before skinning stays.
    QTest::newRow("pictures carry their own label") << "fotos"
                                                    << "";
    QTest::newRow("pictures and a Texto") << "rotulo"
                                          << "Enviar solicitud";
    QTest::newRow("no picture: the screen's caption stays") << "solo"
                                                            << "Botón";
    QTest::newRow("no picture, a Texto") << "solotexto"
                                         << "Volver";
}

void TestSkinning::captionOverPictures()
{
    QFETCH(QString, element);
    QFETCH(QString, caption);
    m_button->setCaption(QStringLiteral("Botón"));
    m_engine.SkinButton(m_button, QStringLiteral("p/") + element);
    QCOMPARE(m_button->caption(), caption);
}

void TestSkinning::fontStyleAndColours_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<QColor>("unselected");
    QTest::addColumn<QColor>("roll");
    // ColorNormal and ColorRoll are $-prefixed hexadecimal read in the written order: $0000FF
    // gives QColor(0, 0, 255) and $FF0000 gives QColor(255, 0, 0).
    QTest::newRow("bold underlined, colours red first")
        << "negrita" << true << false << true << QColor(0, 0, 255) << QColor(255, 0, 0);
    // After a blank the word is not recognised: only what has no blank counts.
    QTest::newRow("blank after the comma")
        << "blanco" << true << true << false << QColor(1, 2, 3) << QColor(1, 2, 3);
}

void TestSkinning::fontStyleAndColours()
{
    QFETCH(QString, element);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(QColor, unselected);
    QFETCH(QColor, roll);
    m_engine.SkinButton(m_button, QStringLiteral("p/") + element);
    QCOMPARE(m_button->font().bold(), bold);
    QCOMPARE(m_button->font().italic(), italic);
    QCOMPARE(m_button->font().underline(), underline);
    // unselectedFontColor holds ColorNormal and fontColor holds ColorRoll; the blanco row sets
    // neither, so both keep init's QColor(1, 2, 3).
    QCOMPARE(m_button->unselectedFontColor(), unselected);
    QCOMPARE(m_button->fontColor(), roll);
}

void TestSkinning::onlyPositionKeepsTheRest()
{
    // An element with only x and y moves the button but keeps its size, font, text colour and
    // empty pictures.
    m_engine.SkinButton(m_button, QStringLiteral("p/solo"));
    QCOMPARE(m_button->geometry(), QRect(30, 40, 100, 30));
    QCOMPARE(m_button->font().family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(m_button->font().pointSize(), 11);
    QCOMPARE(m_button->unselectedFontColor(), QColor(1, 2, 3));
    QVERIFY(m_button->noFocusBitmap().isNull());

    init();
    // Fuente and Tamano replace the family and point size; the margin attributes set the left and
    // right text margins.
    m_engine.SkinButton(m_button, QStringLiteral("p/negrita"));
    QCOMPARE(m_button->font().family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(m_button->font().pointSize(), 17);
    init();
    m_engine.SkinButton(m_button, QStringLiteral("p/margenes"));
    QCOMPARE(m_button->textMarginLeft(), 7);
    QCOMPARE(m_button->textMarginRight(), 9);
}

void TestSkinning::sampleButtons()
{
    // A separate engine on the sample presentation skins the shared button, checking a real
    // element's position, bold style and white text.
    TLumoraEngine engine;
    engine.setXmlSettings((testpaths::presentationDir() + QStringLiteral("/DAT/SETTINGS.XML")));
    engine.SkinButton(m_button, QStringLiteral("interfaz/Envio/boton_Enviar"));
    QCOMPARE(m_button->geometry(), QRect(752, 680, 200, 48));
    QVERIFY(m_button->font().bold());
    QCOMPARE(m_button->unselectedFontColor(), QColor(Qt::white));
}

void TestSkinning::notANumber()
{
    const QRect before = m_button->geometry();
    QStringList errors;
    // The hook collects messages instead of showing a box, and is cleared straight after so later
    // cases see no hook.
    ErrorBox::setHook([&](const QString& text) { errors.append(text); });
    // A word in x produces one error with the exact message, and the whole geometry stays as it
    // was rather than being partly applied.
    m_engine.SkinButton(m_button, QStringLiteral("p/malo"));
    ErrorBox::setHook({});
    QCOMPARE(errors, QStringList{QStringLiteral("'izquierda' no es un valor entero válido")});
    QCOMPARE(m_button->geometry(), before);
    QVERIFY(!m_button->isHidden());

    // A colour that is not a number keeps the text colour the button had.
    ErrorBox::setHook([&](const QString& text) { errors.append(text); });
    m_engine.SkinButton(m_button, QStringLiteral("p/malcolor"));
    ErrorBox::setHook({});
    // errors was never cleared, so the colour message is the second entry.
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors[1], QStringLiteral("'rojo' no es un valor entero válido"));
    QCOMPARE(m_button->unselectedFontColor(), QColor(1, 2, 3));
}

// A full application is needed because the cases create and show widgets.
QTEST_MAIN(TestSkinning)
#include "tst_skinning.moc"
