/*
 * Checks how EffectsPanel places and paints a background picture. The pictureRect rows call the
 * static geometry helper directly for each PictureMode. paintsEachMode renders a 40x30 panel over
 * a picture split into red and blue halves, then samples pixels, so it covers both the computed
 * rectangle and the drawing that uses it. The remaining tests check that the panel falls back to
 * its plain colour when it has no picture, and that child widgets still paint over the picture.
 */
#include "controls/EffectsPanel.h"

#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {

// A picture whose left half is red and right half blue.
QImage halves(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    // The right half starts at width / 2 and takes width - width / 2 columns, so an odd width such
    // as 5 gets 2 red and 3 blue columns with no gap between them.
    painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
    return image;
}

QImage paint(EffectsPanel& panel)
{
    QImage image(panel.size(), QImage::Format_RGB32);
    // Magenta is a colour no test expects, so any pixel the panel leaves unpainted fails a
    // comparison instead of passing by chance.
    image.fill(Qt::magenta);
    panel.render(&image);
    return image;
}

const QRgb Background = qRgb(0, 128, 0);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Blue = qRgb(0, 0, 255);

} // namespace

// Registers the enum with the meta-type system, which QTest::addColumn and QFETCH need for a
// column of that type.
Q_DECLARE_METATYPE(PictureMode)

class TestEffectsPanel final : public QObject
{
    Q_OBJECT

private slots:
    void pictureRect_data();
    void pictureRect();
    void paintsEachMode_data();
    void paintsEachMode();
    void colourOnlyWithoutPicture();
    void childrenPaintOverTheBackground();
};

void TestEffectsPanel::pictureRect_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<PictureMode>("mode");
    QTest::addColumn<QRect>("expected");
    // The odd panel width shows that the offset rounds down: (41 - 10) / 2 is 15.5 and the
    // expected x is 15, while y is (30 - 6) / 2 = 12.
    QTest::newRow("centre") << QSize(10, 6) << QSize(41, 30) << PictureMode::Center
                            << QRect(15, 12, 10, 6);
    // Center mode never shrinks a larger picture, so the offsets go negative: (40 - 100) / 2 = -30
    // and (30 - 50) / 2 = -10.
    QTest::newRow("centre larger")
        << QSize(100, 50) << QSize(40, 30) << PictureMode::Center << QRect(-30, -10, 100, 50);
    QTest::newRow("centre-stretch smaller")
        << QSize(10, 6) << QSize(40, 30) << PictureMode::CenterStretch << QRect(15, 12, 10, 6);
    // CenterStretch keeps a smaller picture at its own size but fits a larger one with its aspect
    // kept: 80x20 into 40x30 scales by 0.5 to 40x10, centred at y = (30 - 10) / 2 = 10.
    QTest::newRow("centre-stretch larger")
        << QSize(80, 20) << QSize(40, 30) << PictureMode::CenterStretch << QRect(0, 10, 40, 10);
    QTest::newRow("stretch") << QSize(10, 6) << QSize(40, 30) << PictureMode::Stretch
                             << QRect(0, 0, 40, 30);
    // For Tile the expected rectangle is the first tile, at the origin and at the picture's own
    // size.
    QTest::newRow("tile") << QSize(10, 6) << QSize(40, 30) << PictureMode::Tile
                          << QRect(0, 0, 10, 6);
    // Zoom covers the whole panel: 20x10 into 40x40 takes factor max(2, 4) = 4, giving 80x40 at x
    // = (40 - 80) / 2 = -20.
    QTest::newRow("zoom wide") << QSize(20, 10) << QSize(40, 40) << PictureMode::Zoom
                               << QRect(-20, 0, 80, 40);
    // Zoom also enlarges: 4x3 into 40x20 takes factor max(10, 6.67) = 10, giving 40x30 at y = (20
    // - 30) / 2 = -5.
    QTest::newRow("zoom small") << QSize(4, 3) << QSize(40, 20) << PictureMode::Zoom
                                << QRect(0, -5, 40, 30);
    // A null picture size gives a null rectangle.
    QTest::newRow("no picture") << QSize() << QSize(40, 20) << PictureMode::Zoom << QRect();
}

void TestEffectsPanel::pictureRect()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, panel);
    QFETCH(PictureMode, mode);
    QFETCH(QRect, expected);
    QCOMPARE(EffectsPanel::pictureRect(picture, panel, mode), expected);
}

void TestEffectsPanel::paintsEachMode_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<PictureMode>("mode");
    QTest::addColumn<QList<QPoint>>("red");
    QTest::addColumn<QList<QPoint>>("blue");
    // An empty background list means the picture must cover the whole panel. In the centre row the
    // 10x10 picture sits at (15, 10). (16, 12) and (23, 18) fall in its red and blue halves, and
    // (14, 15), (26, 15) and (20, 9) lie just left of, right of and above it.
    QTest::addColumn<QList<QPoint>>("background");
    // Panel of 40x30 throughout.
    QTest::newRow("centre") << QSize(10, 10) << PictureMode::Center << QList<QPoint>{{16, 12}}
                            << QList<QPoint>{{23, 18}}
                            << QList<QPoint>{{0, 0}, {14, 15}, {26, 15}, {20, 9}};
    // 80x20 shrinks to 40x10 at y = 10, so rows 5 and 25 lie above and below the picture band.
    QTest::newRow("centre-stretch")
        << QSize(80, 20) << PictureMode::CenterStretch << QList<QPoint>{{5, 12}}
        << QList<QPoint>{{35, 17}} << QList<QPoint>{{20, 5}, {20, 25}};
    // The sample points stay several columns off the seam at x = 20, where scaling may blend the
    // two colours.
    QTest::newRow("stretch") << QSize(10, 10) << PictureMode::Stretch
                             << QList<QPoint>{{0, 0}, {14, 29}} << QList<QPoint>{{26, 0}, {39, 29}}
                             << QList<QPoint>{};
    // Each 10x10 tile has five red columns and then five blue ones: x = 2, 12 and 32 fall in a
    // left half, and x = 7, 17 and 37 in a right half.
    QTest::newRow("tile") << QSize(10, 10) << PictureMode::Tile
                          << QList<QPoint>{{2, 2}, {12, 2}, {32, 25}}
                          << QList<QPoint>{{7, 2}, {17, 12}, {37, 29}} << QList<QPoint>{};
    // 10x20 zooms by max(4, 1.5) = 4 to 40x80, so it spans the width and overflows top and bottom;
    // the red and blue still meet at x = 20.
    QTest::newRow("zoom") << QSize(10, 20) << PictureMode::Zoom << QList<QPoint>{{0, 0}, {14, 29}}
                          << QList<QPoint>{{26, 0}, {39, 29}} << QList<QPoint>{};
}

void TestEffectsPanel::paintsEachMode()
{
    QFETCH(QSize, picture);
    QFETCH(PictureMode, mode);
    QFETCH(QList<QPoint>, red);
    QFETCH(QList<QPoint>, blue);
    QFETCH(QList<QPoint>, background);
    EffectsPanel panel;
    panel.resize(40, 30);
    panel.setColor(Background);
    panel.setPicture(halves(picture));
    panel.setPictureMode(mode);
    QCOMPARE(panel.pictureMode(), mode);
    const QImage image = paint(panel);
    for (const QPoint& p : red)
        QCOMPARE(image.pixel(p), Red);
    for (const QPoint& p : blue)
        QCOMPARE(image.pixel(p), Blue);
    for (const QPoint& p : background)
        QCOMPARE(image.pixel(p), Background);
}

void TestEffectsPanel::colourOnlyWithoutPicture()
{
    EffectsPanel panel;
    panel.resize(12, 8);
    // Before any colour is set the panel paints black over the magenta pre-fill.
    QCOMPARE(paint(panel).pixel(5, 5), qRgb(0, 0, 0));
    panel.setColor(Background);
    QCOMPARE(panel.color(), QColor(Background));
    const QImage image = paint(panel);
    QCOMPARE(image.pixel(0, 0), Background);
    QCOMPARE(image.pixel(11, 7), Background);
    // The picture setter takes a QPixmap as well as a QImage.
    panel.setPicture(QPixmap::fromImage(halves({4, 4})));
    QVERIFY(!panel.picture().isNull());
    // A null image removes the picture again, so the colour fills the panel.
    panel.setPicture(QImage());
    QCOMPARE(paint(panel).pixel(6, 4), Background);
}

void TestEffectsPanel::childrenPaintOverTheBackground()
{
    EffectsPanel panel;
    panel.resize(40, 30);
    panel.setPicture(halves({10, 10}));
    panel.setPictureMode(PictureMode::Stretch);
    auto* child = new QLabel(&panel);
    // Auto-fill makes the label paint its yellow window colour, which shows only if children are
    // drawn after the panel's picture.
    child->setAutoFillBackground(true);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    child->setPalette(palette);
    child->setGeometry(2, 2, 6, 6);
    const QImage image = paint(panel);
    QCOMPARE(image.pixel(4, 4), qRgb(255, 255, 0));
    // (12, 4) lies outside the 6x6 label at (2, 2), so the stretched picture shows there.
    QCOMPARE(image.pixel(12, 4), Red);
    QCOMPARE(image.pixel(30, 20), Blue);
}

QTEST_MAIN(TestEffectsPanel)
#include "tst_effectspanel.moc"
