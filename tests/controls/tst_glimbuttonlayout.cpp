/*
 * Data-driven checks of the button geometry and caption helpers. Each layout row feeds width,
 * height, alignment, bitmap placement, image size, popup mark, measured caption and wrap flag into
 * GlimButtonLayout::compute. It compares the six resulting coordinates, then checks that
 * captionRight and captionBottom agree with them. Further tables check accelerator stripping,
 * accelerator matching against a typed character, and the conversion of colour numbers to
 * palette-relative form. No widget is created, so the runner needs no application object.
 */
#include "controls/GlimButtonLayout.h"
#include "controls/GlimCaption.h"

#include <QTest>

Q_DECLARE_METATYPE(TAlignment)
Q_DECLARE_METATYPE(TGlimButtonLayout)

class TestGlimButtonLayout final : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void stripAccelerators_data();
    void stripAccelerators();
    void accelerator_data();
    void accelerator();
    void paletteRelativeColour();
};

void TestGlimButtonLayout::layout_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<TAlignment>("align");
    QTest::addColumn<TGlimButtonLayout>("layout");
    QTest::addColumn<QSize>("bitmap");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<QPoint>("extent"); // measured caption; null point = no caption
    QTest::addColumn<bool>("wrap");
    // imageX, imageY, textX, textY, tw, th
    QTest::addColumn<QList<int>>("expected");

    using A = TAlignment;
    using L = TGlimButtonLayout;
    const QSize b16(16, 16);
    const QPoint cap(30, 13);
    const QPoint cap40(40, 13);

    // Worked numbers for this row: image x is (50 - 16) div 2 = 17. Image, a 2-pixel gap and
    // caption stack to 16 + 2 + 13 = 31, so image y is (40 - 31) div 2 = 4 and text y is 4 + 16 +
    // 2 = 22. Text x is (50 - 30) div 2 = 10.
    QTest::newRow("top centre") << 50 << 40 << A::taCenter << L::blBitmapTop << b16 << false << cap
                                << false << QList<int>{17, 4, 10, 22, 30, 13};
    // An 80-wide caption is cut to 46, four pixels less than the button, and centred at (50 - 46)
    // div 2 = 2.
    QTest::newRow("top, caption wider than button")
        << 50 << 40 << A::taCenter << L::blBitmapTop << b16 << false << QPoint(80, 13) << false
        << QList<int>{17, 4, 2, 22, 46, 13};
    // Justified rows keep a 3-pixel margin, so image and caption start at x 3. With the bitmap
    // below, text y is 4 and image y is 4 + 13 + 2 = 19.
    QTest::newRow("bottom left") << 50 << 40 << A::taLeftJustify << L::blBitmapBottom << b16
                                 << false << cap << false << QList<int>{3, 19, 3, 4, 30, 13};
    // Right-justified: image x is 50 - 3 - 16 = 31 and text x is 50 - 3 - 30 = 17.
    QTest::newRow("bottom right") << 50 << 40 << A::taRightJustify << L::blBitmapBottom << b16
                                  << false << cap << false << QList<int>{31, 19, 17, 4, 30, 13};
    // Side by side the pair is 16 + 2 + 40 = 58 wide, centred at (100 - 58) div 2 = 21 with the
    // text at 21 + 18 = 39. Each part is centred vertically on its own height: (40 - 16) div 2 =
    // 12 and (40 - 13) div 2 = 13.
    QTest::newRow("left centre") << 100 << 40 << A::taCenter << L::blBitmapLeft << b16 << false
                                 << cap40 << false << QList<int>{21, 12, 39, 13, 40, 13};
    QTest::newRow("left left") << 100 << 40 << A::taLeftJustify << L::blBitmapLeft << b16 << false
                               << cap40 << false << QList<int>{3, 12, 21, 13, 40, 13};
    // The right-justified pair starts at 100 - 3 - 58 = 39.
    QTest::newRow("left right") << 100 << 40 << A::taRightJustify << L::blBitmapLeft << b16 << false
                                << cap40 << false << QList<int>{39, 12, 57, 13, 40, 13};
    // With the bitmap on the right the caption leads, and the image follows at 3 + 40 + 2 = 45.
    QTest::newRow("right left") << 100 << 40 << A::taLeftJustify << L::blBitmapRight << b16 << false
                                << cap40 << false << QList<int>{45, 12, 3, 13, 40, 13};
    QTest::newRow("right right") << 100 << 40 << A::taRightJustify << L::blBitmapRight << b16
                                 << false << cap40 << false << QList<int>{81, 12, 39, 13, 40, 13};
    QTest::newRow("right centre") << 100 << 40 << A::taCenter << L::blBitmapRight << b16 << false
                                  << cap40 << false << QList<int>{63, 12, 21, 13, 40, 13};
    // Squeezed: 60 - 4 = 56 available, minus 16 + 2, leaves a 38-wide caption, and the pair starts
    // at x 2.
    QTest::newRow("left, caption squeezed")
        << 60 << 40 << A::taCenter << L::blBitmapLeft << b16 << false << QPoint(60, 13) << false
        << QList<int>{2, 12, 20, 13, 38, 13};
    // A bitmap placed under the caption stays at (0, 0) while the caption alone is aligned: (50 -
    // 20) div 2 = 15.
    QTest::newRow("under: image stays at the corner")
        << 50 << 40 << A::taCenter << L::blBitmapUnder << QSize(50, 40) << false << QPoint(20, 13)
        << false << QList<int>{0, 0, 15, 13, 20, 13};
    QTest::newRow("under right") << 50 << 40 << A::taRightJustify << L::blBitmapUnder
                                 << QSize(50, 40) << false << QPoint(20, 13) << false
                                 << QList<int>{0, 0, 27, 13, 20, 13};
    // The popup mark adds 10 to the caption's width, giving (50 - 30) div 2 = 10; text y is (20 -
    // 13) div 2 = 3.
    QTest::newRow("no image, popup mark")
        << 50 << 20 << A::taCenter << L::blBitmapLeft << QSize() << true << QPoint(20, 13) << false
        << QList<int>{0, 0, 10, 3, 20, 13};
    // extent 45 + 10 = 55: (50 - 55) div 2 truncates toward zero to -2.
    QTest::newRow("no image, popup mark, wide caption")
        << 50 << 20 << A::taCenter << L::blBitmapTop << QSize() << true << QPoint(45, 13) << false
        << QList<int>{0, 0, -2, 3, 36, 13};
    // The position uses the untrimmed 55 (50 - 3 - 55 = -8), while the width is cut to 50 - 4 - 10
    // = 36.
    QTest::newRow("no image, popup mark, right")
        << 50 << 20 << A::taRightJustify << L::blBitmapTop << QSize() << true << QPoint(45, 13)
        << false << QList<int>{0, 0, -8, 3, 36, 13};
    QTest::newRow("no image, left")
        << 50 << 20 << A::taLeftJustify << L::blBitmapBottom << QSize() << false << QPoint(20, 13)
        << false << QList<int>{0, 0, 3, 3, 20, 13};
    // A null extent means no caption: tw and th are 0 and no gap is added. The image therefore
    // centres at y 12, and the empty caption sits at its foot, at x 25, the button's middle.
    QTest::newRow("icon only") << 50 << 40 << A::taCenter << L::blBitmapTop << b16 << false
                               << QPoint() << false << QList<int>{17, 12, 25, 28, 0, 0};
    // (10 - 17) div 2 is -3, not -4.
    QTest::newRow("image taller than button")
        << 50 << 10 << A::taCenter << L::blBitmapTop << QSize(16, 17) << false << QPoint() << false
        << QList<int>{17, -3, 25, 14, 0, 0};
    // The 10-pixel mark makes the image part 26 wide: (50 - 26) div 2 = 12.
    QTest::newRow("popup mark widens the image")
        << 50 << 40 << A::taCenter << L::blBitmapTop << b16 << true << QPoint() << false
        << QList<int>{12, 12, 25, 28, 0, 0};
    // Wrapping caps the width so that 50 - 3 - 42 = 5 pixels stay free; text y is (40 - 26) div 2
    // = 7.
    QTest::newRow("word wrap keeps 5 pixels free")
        << 50 << 40 << A::taLeftJustify << L::blBitmapTop << QSize() << false << QPoint(46, 26)
        << true << QList<int>{0, 0, 3, 7, 42, 26};
    // Unwrapped, 46 fits within 50 - 4, so the measured width is kept.
    QTest::newRow("no wrap, no squeeze")
        << 50 << 40 << A::taLeftJustify << L::blBitmapTop << QSize() << false << QPoint(46, 26)
        << false << QList<int>{0, 0, 3, 7, 46, 26};
}

void TestGlimButtonLayout::layout()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(TAlignment, align);
    QFETCH(TGlimButtonLayout, layout);
    QFETCH(QSize, bitmap);
    QFETCH(bool, popup);
    QFETCH(QPoint, extent);
    QFETCH(bool, wrap);
    QFETCH(QList<int>, expected);

    GlimLayoutInput in;
    in.width = w;
    in.height = h;
    in.alignment = align;
    in.layout = layout;
    in.bitmapSize = bitmap;
    in.popupMark = popup;
    // A null point marks a row without a caption, which must also clear captionShown.
    in.captionShown = !extent.isNull();
    in.captionExtent = extent;
    in.wordWrap = wrap;
    const GlimButtonLayout r = GlimButtonLayout::compute(in);
    const QList<int> got{r.imageX, r.imageY, r.textX, r.textY, r.tw, r.th};
    QCOMPARE(got, expected);
    // The accessors must agree with the coordinates, so they are checked on every row.
    QCOMPARE(r.captionRight(), r.textX + r.tw);
    QCOMPARE(r.captionBottom(), r.textY + r.th);
}

void TestGlimButtonLayout::stripAccelerators_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    // Stripping drops each single ampersand, folds a doubled one into one, and drops a trailing
    // one; in "&&&Salir" the pair becomes a literal ampersand and the third is a dropped mark.
    QTest::newRow("plain") << "Guardar"
                           << "Guardar";
    QTest::newRow("single") << "&Guardar"
                            << "Guardar";
    QTest::newRow("doubled") << "I+D && más"
                             << "I+D & más";
    QTest::newRow("trailing") << "Fin&"
                              << "Fin";
    QTest::newRow("mixed") << "&&&Salir"
                           << "&Salir";
    QTest::newRow("empty") << ""
                           << "";
}

void TestGlimButtonLayout::stripAccelerators()
{
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    QCOMPARE(StripAccelerators(caption), expected);
}

void TestGlimButtonLayout::accelerator_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QChar>("typed");
    QTest::addColumn<bool>("matches");
    // A match needs a single ampersand right before the typed character, compared without case and
    // including accented letters. A doubled ampersand is literal, and the scan goes on past it to
    // later marks.
    QTest::newRow("same case") << "&Guardar" << QChar(u'G') << true;
    QTest::newRow("other case") << "&Guardar" << QChar(u'g') << true;
    QTest::newRow("middle") << "En&viar" << QChar(u'V') << true;
    QTest::newRow("accented") << "&Ñandú" << QChar(u'ñ') << true;
    QTest::newRow("other letter") << "&Guardar" << QChar(u'u') << false;
    QTest::newRow("doubled is no mark") << "I&&D" << QChar(u'D') << false;
    QTest::newRow("after a doubled one") << "I&&D &Más" << QChar(u'm') << true;
    QTest::newRow("no mark") << "Guardar" << QChar(u'G') << false;
    // A trailing mark has no character after it, so even a null typed character does not match.
    QTest::newRow("trailing mark") << "Fin&" << QChar() << false;
}

void TestGlimButtonLayout::accelerator()
{
    QFETCH(QString, caption);
    QFETCH(QChar, typed);
    QFETCH(bool, matches);
    QCOMPARE(IsAccelerator(typed, caption), matches);
}

void TestGlimButtonLayout::paletteRelativeColour()
{
    // A system colour's index is taken as red: clBtnFace gives red 15.
    QCOMPARE(ToPaletteColor(clBtnFace), ColorNumber(0x0200000F));
    // Plain colours keep their low three bytes and get 0x02 in the top byte; clBlack maps to
    // 0x02000000.
    QCOMPARE(ToPaletteColor(0x00123456), ColorNumber(0x02123456));
    QCOMPARE(ToPaletteColor(clBlack), ColorNumber(0x02000000));
}

QTEST_APPLESS_MAIN(TestGlimButtonLayout)
#include "tst_glimbuttonlayout.moc"
