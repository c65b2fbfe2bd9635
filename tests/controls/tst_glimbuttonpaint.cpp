/*
 * Pixel-level checks of how TGlimButton paints. Each test builds a button on a fresh form with a
 * known background and drives it into one look: normal, hover, pressed, down or disabled. It then
 * grabs the form and compares pixels cut to the button's rectangle. init and cleanup bracket every
 * test, so each starts with a new shown, active window and the pointer parked far away. Images
 * come from framed, whose key-coloured frame and single inner pixel reveal whether keying happened
 * and where the image landed, such as a 16 x 16 image at (17, 12) in a 50 x 40 button.
 */
#include "controls/GlimButton.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(TGlimButtonOptions)

namespace {

// The form's fill colour; any pixel the button leaves unpainted reads as this.
const QColor background(10, 20, 30);
const QColor keyColour(255, 0, 255);
const QColor red(200, 0, 0);
const QColor green(0, 200, 0);
const QColor blue(0, 0, 200);
const QColor yellow(200, 200, 0);
// Bevel colours set on every button by makeButton, so the bevel checks can tell raised from
// sunken.
const QColor topColour(0, 220, 220);
const QColor bottomColour(0, 0, 90);

// Button states that putInLook can produce; the data tables pick one per row.
enum class Look
{
    Normal,
    Hover,
    Pressed,
    Down,
    Disabled
};

// A 16 x 16 picture: a one-pixel frame and one inner pixel (4, 4) in the key
// colour, the rest in the given colour.
QImage framed(const QColor& inner, const QColor& key = keyColour)
{
    // RGB32 has no alpha, so only keying by colour can make these pixels see-through.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(key);
    QPainter p(&image);
    p.fillRect(1, 1, 14, 14, inner);
    p.end();
    // Set after the fill, so the inner key pixel shows whether keying applies inside the picture
    // and not only at its border.
    image.setPixelColor(4, 4, key);
    return image;
}

// System colours as plain RGB colours, comparable with grabbed pixels.
QColor systemColour(QPalette::ColorRole role)
{
    // rgb() drops alpha, so the result equals an opaque pixel read from a grabbed RGB32 image.
    return QColor(QApplication::palette().color(role).rgb());
}

QColor btnHighlight()
{
    return systemColour(QPalette::Light);
}

QColor btnShadow()
{
    return systemColour(QPalette::Dark);
}

bool contains(const QImage& image, const QColor& colour)
{
    // Exact equality; the caption checks that use this turn off antialiasing so no blended shade
    // stands in for a colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// The leftmost column holding a pixel of the colour, or -1.
int leftmost(const QImage& image, const QColor& colour)
{
    // Scans column by column, so the first hit has the smallest x.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == colour)
                return x;
    return -1;
}

} // namespace

class TestGlimButtonPaint final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void imageChoice_data();
    void imageChoice();
    void transparencyKey_data();
    void transparencyKey();
    void ownTransparencyKeepsBlackLettering_data();
    void ownTransparencyKeepsBlackLettering();
    void pushedEffect_data();
    void pushedEffect();
    void embossedDisabledImage();
    void bevel_data();
    void bevel();
    void fillBackground_data();
    void fillBackground();
    void downPattern();
    void popupMark_data();
    void popupMark();
    void captionColours_data();
    void captionColours();
    void captionMarginAndWrap();

private:
    TGlimButton* makeButton(TGlimButtonOptions options);
    void putInLook(TGlimButton& button, Look look);
    QImage shot(const TGlimButton& button) const;

    // Parent of every button; resetting it in cleanup deletes them all.
    std::unique_ptr<QWidget> m_form;
};

void TestGlimButtonPaint::init()
{
    m_form = std::make_unique<QWidget>();
    QPalette palette = m_form->palette();
    palette.setColor(QPalette::Window, background);
    m_form->setPalette(palette);
    // Without autofill the grab would not show the known background behind the button.
    m_form->setAutoFillBackground(true);
    m_form->resize(300, 120);
    m_form->show();
    // Painting and grabbing before the window is exposed could give an empty image.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Parks the real pointer far off the form so it cannot put a button into the hover look; hover
    // comes only from putInLook.
    QCursor::setPos(QPoint(-500, -500));
    QApplication::processEvents();
}

void TestGlimButtonPaint::cleanup()
{
    // Let go of a button left pressed by a test.
    for (auto* button : m_form->findChildren<TGlimButton*>())
        if (button->buttonHeld())
            QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-5, -5));
    // Destroying the form removes its buttons, so the next init starts from nothing.
    m_form.reset();
}

TGlimButton* TestGlimButtonPaint::makeButton(TGlimButtonOptions options)
{
    auto* button = new TGlimButton(m_form.get());
    // At (20, 10) the button has plain background on every side, so edge and offset checks have
    // background to compare with.
    button->move(20, 10);
    button->setOptions(options);
    button->setShadowTopColor(topColour);
    button->setShadowBottomColor(bottomColour);
    button->show();
    return button;
}

void TestGlimButtonPaint::putInLook(TGlimButton& button, Look look)
{
    switch (look) {
    case Look::Normal:
        break;
    case Look::Hover: {
        // A synthetic enter event gives the hover look without moving the real pointer that init
        // parked away.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&button, &enter);
        break;
    }
    case Look::Pressed:
        // The press is left held; cleanup releases it.
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
        break;
    case Look::Down:
        // Down is reached through a grouped button rather than a press, so no mouse state is
        // involved; popupMark relies on that to avoid opening its menu.
        button.setGroupIndex(1);
        button.setDown(true);
        break;
    case Look::Disabled:
        button.setEnabled(false);
        break;
    }
}

QImage TestGlimButtonPaint::shot(const TGlimButton& button) const
{
    // The form with the button over its background, cut to the button.
    return m_form->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(button.geometry());
}

void TestGlimButtonPaint::imageChoice_data()
{
    QTest::addColumn<TGlimButtonOptions>("options");
    QTest::addColumn<QString>(
        "images"); // B Bitmap, N NoFocusBitmap, D DownBitmap, X DisabledBitmap
    QTest::addColumn<Look>("look");
    QTest::addColumn<QColor>("centre");
    QTest::addColumn<QColor>("corner"); // the image's top-left pixel

    const TGlimButtonOptions def = TGlimButton::DefaultOptions;
    const TGlimButtonOptions skinned = def | TGlimButtonOption::boNothingTransparent;
    const TGlimButtonOptions opaque =
        def & ~TGlimButtonOptions(TGlimButtonOption::boTransparentBitmaps);
    const TGlimButtonOptions colour = def & ~TGlimButtonOptions(TGlimButtonOption::boMonoDisplay);

    // The rows show how the image is chosen. Normal takes NoFocusBitmap when boMonoDisplay is set
    // and it exists, else Bitmap. Hover takes Bitmap, pressed and down take DownBitmap or else
    // Bitmap, and disabled takes DisabledBitmap. An empty Bitmap leaves the image area blank
    // whatever else is set.
    QTest::newRow("normal: NoFocusBitmap, keyed")
        << def << "BNDX" << Look::Normal << green << background;
    // The corner value tells keying apart: background when the top-left colour was keyed out, the
    // key colour when the image is drawn as authored.
    QTest::newRow("normal: NoFocusBitmap opaque with boNothingTransparent")
        << skinned << "BNDX" << Look::Normal << green << keyColour;
    // Without boNothingTransparent the normal picture is keyed whatever the other options.
    QTest::newRow("normal, opaque images: NoFocusBitmap still keyed")
        << opaque << "BNDX" << Look::Normal << green << background;
    QTest::newRow("normal without boMonoDisplay: Bitmap")
        << colour << "BNDX" << Look::Normal << red << background;
    QTest::newRow("normal, empty NoFocusBitmap: Bitmap")
        << def << "BDX" << Look::Normal << red << background;
    QTest::newRow("normal, empty Bitmap: nothing")
        << def << "NDX" << Look::Normal << background << background;
    QTest::newRow("hover: Bitmap") << def << "BNDX" << Look::Hover << red << background;
    // A skinned button draws its four looks alike: nothing keyed out.
    QTest::newRow("hover with boNothingTransparent: Bitmap as authored")
        << skinned << "BNDX" << Look::Hover << red << keyColour;
    // boPushedEffect is removed so the image is not shifted by a pixel and the corner sample still
    // lands on its frame.
    QTest::newRow("pressed with boNothingTransparent: DownBitmap as authored")
        << (skinned & ~TGlimButtonOptions(TGlimButtonOption::boPushedEffect)) << "BNDX"
        << Look::Pressed << blue << keyColour;
    QTest::newRow("disabled with boNothingTransparent: DisabledBitmap as authored")
        << skinned << "BNDX" << Look::Disabled << yellow << keyColour;
    // Without boTransparentBitmaps, hover and disabled images keep their key colour, unlike the
    // normal one.
    QTest::newRow("hover, opaque: Bitmap") << opaque << "BNDX" << Look::Hover << red << keyColour;
    QTest::newRow("pressed: DownBitmap") << def << "BNDX" << Look::Pressed << blue << background;
    QTest::newRow("pressed, empty DownBitmap: Bitmap")
        << def << "BNX" << Look::Pressed << red << background;
    QTest::newRow("pressed, no images: nothing")
        << def << "NX" << Look::Pressed << background << background;
    QTest::newRow("down: DownBitmap") << def << "BNDX" << Look::Down << blue << background;
    QTest::newRow("disabled: DisabledBitmap")
        << def << "BNDX" << Look::Disabled << yellow << background;
    QTest::newRow("disabled, opaque: DisabledBitmap")
        << opaque << "BNDX" << Look::Disabled << yellow << keyColour;
    QTest::newRow("disabled, no images: nothing")
        << def << "ND" << Look::Disabled << background << background;
}

void TestGlimButtonPaint::imageChoice()
{
    QFETCH(TGlimButtonOptions, options);
    QFETCH(QString, images);
    QFETCH(Look, look);
    QFETCH(QColor, centre);
    QFETCH(QColor, corner);

    TGlimButton* button = makeButton(options);
    if (images.contains(u'B'))
        button->setBitmap(framed(red));
    if (images.contains(u'N'))
        button->setNoFocusBitmap(framed(green));
    if (images.contains(u'D'))
        button->setDownBitmap(framed(blue));
    if (images.contains(u'X'))
        button->setDisabledBitmap(framed(yellow));
    putInLook(*button, look);

    // 50 x 40 with a 16 x 16 image and no caption: the image is at (17, 12).
    const QImage image = shot(*button);
    // The centre (25, 20) shows which image was drawn; the corner (17, 12) is its frame pixel and
    // shows whether the key was applied.
    QCOMPARE(image.pixelColor(17 + 8, 12 + 8), centre);
    QCOMPARE(image.pixelColor(17, 12), corner);
}

void TestGlimButtonPaint::transparencyKey_data()
{
    QTest::addColumn<QColor>("key");
    QTest::newRow("magenta") << keyColour;
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("black") << QColor(Qt::black);
}

void TestGlimButtonPaint::transparencyKey()
{
    QFETCH(QColor, key);
    TGlimButton* button = makeButton(TGlimButton::DefaultOptions);
    // Frame and inner pixel use the row's key; since the top-left pixel sets the key, white and
    // black work as well as magenta.
    button->setBitmap(framed(red, key));
    putInLook(*button, Look::Hover);
    const QImage image = shot(*button);
    // Every pixel of the top-left pixel's colour lets the background through.
    QCOMPARE(image.pixelColor(17, 12), background);
    QCOMPARE(image.pixelColor(17 + 15, 12 + 15), background);
    QCOMPARE(image.pixelColor(17 + 4, 12 + 4), background);
    // The red neighbour of the keyed inner pixel shows that keying goes by colour, not by area.
    QCOMPARE(image.pixelColor(17 + 5, 12 + 4), red);
}

void TestGlimButtonPaint::ownTransparencyKeepsBlackLettering_data()
{
    QTest::addColumn<TGlimButtonOptions>("options");
    QTest::newRow("keyed") << TGlimButton::DefaultOptions;
    QTest::newRow("skinned") << (TGlimButton::DefaultOptions |
                                 TGlimButtonOption::boNothingTransparent);
}

void TestGlimButtonPaint::ownTransparencyKeepsBlackLettering()
{
    QFETCH(TGlimButtonOptions, options);
    // A PNG with see-through corners and black letters in the middle.
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            picture.setPixelColor(x, y, Qt::black);
    TGlimButton* button = makeButton(options);
    button->setBitmap(picture);
    putInLook(*button, Look::Hover);
    const QImage image = shot(*button);
    QCOMPARE(image.pixelColor(17, 12), background);
    QCOMPARE(image.pixelColor(17 + 8, 12 + 8), QColor(Qt::black));
}

void TestGlimButtonPaint::pushedEffect_data()
{
    QTest::addColumn<bool>("pushed");
    QTest::addColumn<QString>("images");
    QTest::addColumn<QPoint>("origin"); // where the drawn image's top-left lands
    QTest::newRow("pushed") << true << "BD" << QPoint(18, 13);
    QTest::newRow("not pushed") << false << "BD" << QPoint(17, 12);
    // With an empty Bitmap the layout leaves the image at the corner.
    QTest::newRow("pushed, DownBitmap only") << true << "D" << QPoint(1, 1);
    QTest::newRow("DownBitmap only") << false << "D" << QPoint(0, 0);
}

void TestGlimButtonPaint::pushedEffect()
{
    QFETCH(bool, pushed);
    QFETCH(QString, images);
    QFETCH(QPoint, origin);
    // Opaque images, no bevel, so the image's frame marks where it went.
    TGlimButtonOptions options = TGlimButtonOption::boMonoDisplay;
    if (pushed)
        options |= TGlimButtonOption::boPushedEffect;
    TGlimButton* button = makeButton(options);
    if (images.contains(u'B'))
        button->setBitmap(framed(red));
    // DownBitmap is set in every row and drawn for the pressed look, at the place the layout
    // gives; with an empty Bitmap that place is the corner.
    button->setDownBitmap(framed(blue));
    putInLook(*button, Look::Pressed);
    const QImage image = shot(*button);
    // A push moves the image one pixel right and down: (17, 12) becomes (18, 13), and (0, 0)
    // becomes (1, 1).
    QCOMPARE(image.pixelColor(origin), keyColour);
    QCOMPARE(image.pixelColor(origin + QPoint(1, 1)), blue);
    // The pixel up and left of the image must be background; when origin is (0, 0) that point lies
    // outside the shot, so it is skipped.
    if (origin.x() > 0)
        QCOMPARE(image.pixelColor(origin - QPoint(1, 1)), background);
}

void TestGlimButtonPaint::embossedDisabledImage()
{
    // White picture with a black 8 x 8 square at (4, 4).
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(4, 4, 8, 8, Qt::black);
    // Default options and no DisabledBitmap, so the disabled look embosses Bitmap.
    TGlimButton* button = makeButton(TGlimButton::DefaultOptions);
    button->setBitmap(picture);
    putInLook(*button, Look::Disabled);
    const QImage image = shot(*button);
    const QPoint at(17, 12);
    QCOMPARE(image.pixelColor(at + QPoint(2, 2)), background); // the white shows nothing
    // Black becomes the shadow colour from (4, 4) through (11, 11). A highlight copy one pixel
    // down and right shows at (12, 12), with the shadow lying over it where they overlap. (12, 4)
    // lies outside both.
    QCOMPARE(image.pixelColor(at + QPoint(4, 4)), btnShadow());
    QCOMPARE(image.pixelColor(at + QPoint(11, 11)), btnShadow());
    QCOMPARE(image.pixelColor(at + QPoint(12, 12)), btnHighlight());
    QCOMPARE(image.pixelColor(at + QPoint(12, 4)), background);
}

void TestGlimButtonPaint::bevel_data()
{
    QTest::addColumn<TGlimButtonOptions>("options");
    QTest::addColumn<TBevelStyle>("style");
    QTest::addColumn<Look>("look");
    QTest::addColumn<int>("kind"); // 0 none, 1 raised, 2 sunken

    const TGlimButtonOptions def = TGlimButton::DefaultOptions;
    const TGlimButtonOptions noBevel = def & ~TGlimButtonOptions(TGlimButtonOption::boShowBevel);
    const TGlimButtonOptions always = def | TGlimButtonOption::boAlwaysBevel;
    QTest::newRow("normal") << def << TBevelStyle::bsRaised << Look::Normal << 0;
    // The rows show the bevel rules. With boShowBevel the bevel appears raised on hover, or always
    // with boAlwaysBevel. It is sunken when pressed or down, bsLowered swaps raised and sunken,
    // and a disabled button has none.
    QTest::newRow("hover") << def << TBevelStyle::bsRaised << Look::Hover << 1;
    QTest::newRow("pressed") << def << TBevelStyle::bsRaised << Look::Pressed << 2;
    QTest::newRow("down") << def << TBevelStyle::bsRaised << Look::Down << 2;
    QTest::newRow("lowered, hover") << def << TBevelStyle::bsLowered << Look::Hover << 2;
    QTest::newRow("lowered, pressed") << def << TBevelStyle::bsLowered << Look::Pressed << 1;
    QTest::newRow("hover without boShowBevel")
        << noBevel << TBevelStyle::bsRaised << Look::Hover << 0;
    QTest::newRow("always, normal") << always << TBevelStyle::bsRaised << Look::Normal << 1;
    QTest::newRow("always without boShowBevel")
        << (always & ~TGlimButtonOptions(TGlimButtonOption::boShowBevel)) << TBevelStyle::bsRaised
        << Look::Normal << 0;
    QTest::newRow("disabled") << def << TBevelStyle::bsRaised << Look::Disabled << 0;
}

void TestGlimButtonPaint::bevel()
{
    QFETCH(TGlimButtonOptions, options);
    QFETCH(TBevelStyle, style);
    QFETCH(Look, look);
    QFETCH(int, kind);
    TGlimButton* button = makeButton(options);
    button->setBevelStyle(style);
    putInLook(*button, look);
    const QImage image = shot(*button);
    // Raised puts the top colour on the left and top edges and the bottom colour on the right and
    // bottom; sunken swaps them; none leaves background.
    const QColor first = kind == 0 ? background : kind == 1 ? topColour : bottomColour;
    const QColor second = kind == 0 ? background : kind == 1 ? bottomColour : topColour;
    // Left and top in the first colour; right and bottom in the second, the
    // top-right corner going to the second and the bottom-left to the first.
    QCOMPARE(image.pixelColor(0, 0), first);
    QCOMPARE(image.pixelColor(0, 39), first);
    QCOMPARE(image.pixelColor(48, 0), first);
    QCOMPARE(image.pixelColor(49, 0), second);
    QCOMPARE(image.pixelColor(49, 39), second);
    QCOMPARE(image.pixelColor(1, 39), second);
    // No look here fills the face, so the centre stays background.
    QCOMPARE(image.pixelColor(25, 20), background);
}

void TestGlimButtonPaint::fillBackground_data()
{
    QTest::addColumn<ColorNumber>("colour");
    QTest::addColumn<QColor>("painted");
    // ColorNumber keeps red in its low byte, so 0x00302010 paints (0x10, 0x20, 0x30).
    QTest::newRow("plain colour") << ColorNumber(0x00302010) << QColor(0x10, 0x20, 0x30);
    // The system colour's index becomes red.
    QTest::newRow("button face") << clBtnFace << QColor(15, 0, 0);
}

void TestGlimButtonPaint::fillBackground()
{
    QFETCH(ColorNumber, colour);
    QFETCH(QColor, painted);
    // With boFillBackground the background colour covers the whole face, corner and centre alike.
    TGlimButton* button =
        makeButton(TGlimButton::DefaultOptions | TGlimButtonOption::boFillBackground);
    button->setBackgroundColor(colour);
    const QImage image = shot(*button);
    QCOMPARE(image.pixelColor(0, 0), painted);
    QCOMPARE(image.pixelColor(25, 20), painted);
}

void TestGlimButtonPaint::downPattern()
{
    TGlimButton* button = makeButton(TGlimButton::DefaultOptions);
    button->setShowDownPattern(true);
    QCOMPARE(shot(*button).pixelColor(10, 10), background); // only a down button
    putInLook(*button, Look::Down);
    const QImage image = shot(*button);
    const QColor face = systemColour(QPalette::Button);
    // In the down look the face shows a one-pixel checkerboard: highlight where x + y is even,
    // button colour where it is odd. (10, 10) and (11, 11) are even; (11, 10) and (10, 19) are
    // odd.
    QCOMPARE(image.pixelColor(10, 10), btnHighlight());
    QCOMPARE(image.pixelColor(11, 11), btnHighlight());
    QCOMPARE(image.pixelColor(11, 10), face);
    QCOMPARE(image.pixelColor(10, 19), face);
}

void TestGlimButtonPaint::popupMark_data()
{
    QTest::addColumn<Look>("look");
    QTest::addColumn<QColor>("mark"); // invalid: no mark
    QTest::newRow("normal: unselected colour") << Look::Normal << green;
    QTest::newRow("hover: font colour") << Look::Hover << red;
    QTest::newRow("pressed: none") << Look::Pressed << QColor();
    QTest::newRow("disabled: none") << Look::Disabled << QColor();
}

void TestGlimButtonPaint::popupMark()
{
    QFETCH(Look, look);
    QFETCH(QColor, mark);
    TGlimButton* button = makeButton(TGlimButton::DefaultOptions);
    // With a drop-down menu the layout widens the image part by 10 for the mark.
    QMenu menu;
    button->setDropDownMenu(&menu);
    // Only Bitmap is set, and the disabled look does not show it as yellow.
    button->setBitmap(framed(yellow));
    button->setUnselectedFontColor(green);
    button->setFontColor(red);
    if (look == Look::Pressed) {
        // A press would open the menu; a held-down group button looks pressed too.
        putInLook(*button, Look::Down);
    } else {
        putInLook(*button, look);
    }
    const QImage image = shot(*button);
    // Image width 16 + 10 for the mark: the image is at (12, 12), the mark at (31, 20).
    QCOMPARE(image.pixelColor(12 + 8, 12 + 8) == yellow, look != Look::Disabled);
    // Points on the slanted edges of the downward-pointing mark, from its widest row 19 down to
    // the tip at (34, 22).
    const QList<QPoint> markPixels{{31, 19}, {37, 19}, {32, 20}, {36, 20},
                                   {33, 21}, {35, 21}, {34, 22}};
    // Points just outside the mark, so a larger or shifted mark fails.
    const QList<QPoint> around{{38, 19}, {31, 20}, {37, 20}, {32, 21},
                               {33, 22}, {35, 22}, {34, 23}};
    for (const QPoint& at : markPixels)
        QCOMPARE(image.pixelColor(at), mark.isValid() ? mark : background);
    for (const QPoint& at : around)
        QCOMPARE(image.pixelColor(at), background);
}

void TestGlimButtonPaint::captionColours_data()
{
    QTest::addColumn<TGlimButtonOptions>("options");
    QTest::addColumn<Look>("look");
    QTest::addColumn<QList<QColor>>("present");
    QTest::addColumn<QList<QColor>>("absent");
    const TGlimButtonOptions def = TGlimButton::DefaultOptions;
    QTest::newRow("normal") << def << Look::Normal << QList<QColor>{green} << QList<QColor>{red};
    QTest::newRow("hover") << def << Look::Hover << QList<QColor>{red} << QList<QColor>{green};
    QTest::newRow("pressed") << def << Look::Pressed << QList<QColor>{red} << QList<QColor>{green};
    // Disabled text is etched in highlight and shadow and uses neither font colour; normal uses
    // the unselected colour, hover and pressed the font colour, and icon-only draws no caption.
    QTest::newRow("disabled, etched")
        << def << Look::Disabled << QList<QColor>{btnHighlight(), btnShadow()}
        << QList<QColor>{red, green};
    QTest::newRow("icon only") << (def | TGlimButtonOption::boIconOnly) << Look::Hover
                               << QList<QColor>{} << QList<QColor>{red, green};
}

void TestGlimButtonPaint::captionColours()
{
    QFETCH(TGlimButtonOptions, options);
    QFETCH(Look, look);
    QFETCH(QList<QColor>, present);
    QFETCH(QList<QColor>, absent);
    TGlimButton* button = makeButton(options & ~TGlimButtonOptions(TGlimButtonOption::boShowBevel));
    QFont font = button->font();
    font.setPixelSize(18);
    // Without antialiasing glyphs come out in exact colours, which contains compares for equality.
    font.setStyleStrategy(QFont::NoAntialias);
    button->setFont(font);
    button->resize(120, 40);
    button->setCaption(QStringLiteral("&MW"));
    button->setUnselectedFontColor(green);
    button->setFontColor(red);
    putInLook(*button, look);
    const QImage image = shot(*button);
    for (const QColor& colour : present)
        QVERIFY2(contains(image, colour), qPrintable(colour.name()));
    for (const QColor& colour : absent)
        QVERIFY2(!contains(image, colour), qPrintable(colour.name()));
}

void TestGlimButtonPaint::captionMarginAndWrap()
{
    // With no options at all, only the caption's green is looked for.
    TGlimButton* button = makeButton({});
    QFont font = button->font();
    font.setPixelSize(18);
    font.setStyleStrategy(QFont::NoAntialias);
    button->setFont(font);
    button->resize(200, 40);
    button->setCaption(QStringLiteral("MW"));
    button->setUnselectedFontColor(green);

    // The left margin moves a left-justified caption right by its width.
    button->setAlignment(TAlignment::taLeftJustify);
    const int plain = leftmost(shot(*button), green);
    // The unmargined caption already starts at least 3 pixels in, the justified margin.
    QVERIFY(plain >= 3);
    button->setTextMarginLeft(10);
    // A margin of 10 shifts the first green column by exactly 10.
    QCOMPARE(leftmost(shot(*button), green), plain + 10);
    // Restored so the wrap check below starts from the plain layout.
    button->setTextMarginLeft(0);

    // A wrapped caption carries a trailing space: centred, it sits half a space further left.
    button->setAlignment(TAlignment::taCenter);
    const int unwrappedX = button->computeLayout().textX;
    const int unwrapped = leftmost(shot(*button), green);
    button->setWordWrap(true);
    const int wrappedX = button->computeLayout().textX;
    const int wrapped = leftmost(shot(*button), green);
    const int halfSpace = QFontMetrics(font).horizontalAdvance(u' ') / 2;
    QVERIFY(halfSpace > 0);
    // One pixel of slack allows for rounding the halved space advance.
    QVERIFY(qAbs(unwrappedX - wrappedX - halfSpace) <= 1);
    // The drawn pixels move by exactly the shift computeLayout reports, so painting follows the
    // layout.
    QCOMPARE(unwrapped - wrapped, unwrappedX - wrappedX);
}

QTEST_MAIN(TestGlimButtonPaint)
#include "tst_glimbuttonpaint.moc"
