#include "transitions/BlendTransition.h"
#include "transitions/BmpMaskTransition.h"
#include "transitions/CircleTransition.h"
#include "transitions/DiagonalTransition.h"
#include "transitions/FlickerFreeTransition.h"
#include "transitions/InterlacedTransition.h"
#include "transitions/RadialTransition.h"
#include "transitions/RollTransition.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

using Factory = std::function<Transition*()>;
Q_DECLARE_METATYPE(Factory)

namespace {

QImage noise(QSize size, QImage::Format format, quint32 seed)
{
    QImage image(size, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const quint32 value = random.generate();
            if (format == QImage::Format_RGB32)
                row[x] = value | 0xff000000u;
            else
                row[x] = qPremultiply(value);
        }
    }
    return image;
}

QImage filled(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// How far a composed pixel has gone from black (old) to white (new), 0..1.
double share(const QImage& frame, int x, int y)
{
    return qRed(frame.pixel(x, y)) / 255.0;
}

template <typename T> Factory shape(int style, int subStyle, int smoothing = 5)
{
    return [=] {
        auto* t = new T;
        t->setStyle(style);
        t->setSubStyle(subStyle);
        t->setSmoothing(smoothing);
        return static_cast<Transition*>(t);
    };
}

QImage greyMask(const QList<int>& levels, int height = 1)
{
    QImage mask(int(levels.size()), height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < levels.size(); ++x)
            mask.scanLine(y)[x] = static_cast<uchar>(levels[x]);
    return mask;
}

Factory maskOf(const QImage& picture, int smoothing)
{
    return [=] {
        auto* t = new BmpMaskTransition;
        t->setMask(picture);
        t->setSmoothing(smoothing);
        return static_cast<Transition*>(t);
    };
}

// Expected share of the new screen of a pixel at place `order` (0..1) in the sweep,
// after a luma wipe with this softness.
double lumaWipe(double progress, double order, double softness)
{
    if (softness <= 0)
        return order < progress ? 1.0 : 0.0;
    return std::clamp((progress * (1 + softness) - order) / softness, 0.0, 1.0);
}

} // namespace

class TestTransitionEffects final : public QObject
{
    Q_OBJECT

private slots:
    void endsAreTheTwoScreens_data();
    void endsAreTheTwoScreens();
    void blendMixesEveryPixel();
    void defaultsAndLimits();
    void hooksRunWhenAsked();
    void maskThreshold();
    void maskSoftBand_data();
    void maskSoftBand();
    void maskOfAnotherSizeIsScaled();
    void grainyMask_data();
    void grainyMask();
    void maskFiles_data();
    void maskFiles();
    void unusableMaskBlends();
    void circleRadius_data();
    void circleRadius();
    void circleSoftEdgeOnLargeFrames_data();
    void circleSoftEdgeOnLargeFrames();
    void circleOrigins();
    void diagonalSubStyles();
    void radialDirections();
    void interlacedBands();
    void rollUnrollsDownwards();
    void mismatchedScreens();
    void frameBufferIsKeptAndPlacedApart();
};

void TestTransitionEffects::endsAreTheTwoScreens_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<int>("format");
    const QList<QPair<const char*, Factory>> kinds{
        {"flicker-free",
         [] {
             return new FlickerFreeTransition;
         }},
        {"blend",
         [] {
             return new BlendTransition;
         }},
        {"mask", maskOf(greyMask({0, 90, 255, 30}, 3), 3)},
        {"mask hard", maskOf(greyMask({0, 255}), 0)},
        {"circle", shape<CircleTransition>(0, 0)},
        {"circle closing", shape<CircleTransition>(4, 1)},
        {"circle unknown style", shape<CircleTransition>(77, -3)},
        {"diagonal", shape<DiagonalTransition>(3, 1)},
        {"radial", shape<RadialTransition>(1, 3)},
        {"radial hard", shape<RadialTransition>(2, 1, 0)},
        {"interlaced", shape<InterlacedTransition>(0, 0)},
        {"interlaced vertical", shape<InterlacedTransition>(3, 5)},
        {"roll",
         [] {
             return new RollTransition;
         }},
    };
    for (const auto& [name, make] : kinds) {
        QTest::addRow("%s rgb32", name) << make << int(QImage::Format_RGB32);
        QTest::addRow("%s premultiplied", name) << make << int(QImage::Format_ARGB32_Premultiplied);
    }
}

void TestTransitionEffects::endsAreTheTwoScreens()
{
    QFETCH(Factory, make);
    QFETCH(int, format);
    const std::unique_ptr<Transition> transition(make());
    const QSize size(37, 23); // odd width: vector bodies and their tails
    const QImage from = noise(size, QImage::Format(format), 1);
    const QImage to = noise(size, QImage::Format(format), 2);
    QImage out;
    transition->composeFrame(from, to, 0.0, out);
    QCOMPARE(out, from);
    transition->composeFrame(from, to, 1.0, out);
    QCOMPARE(out, to);
    // Out-of-range progress counts as its nearest end.
    transition->composeFrame(from, to, -0.5, out);
    QCOMPARE(out, from);
    transition->composeFrame(from, to, 7.0, out);
    QCOMPARE(out, to);
    QCOMPARE(out.format(), QImage::Format(format));
}

void TestTransitionEffects::blendMixesEveryPixel()
{
    BlendTransition blend;
    const QSize size(19, 5);
    const QImage from = filled(size, qRgb(0, 0, 0));
    const QImage to = filled(size, qRgb(255, 255, 255));
    QImage out;
    for (const double progress : {0.25, 0.5, 0.75}) {
        blend.composeFrame(from, to, progress, out);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                QVERIFY(std::abs(share(out, x, y) - progress) < 0.01);
                QCOMPARE(qAlpha(out.pixel(x, y)), 255);
            }
    }
}

void TestTransitionEffects::defaultsAndLimits()
{
    FlickerFreeTransition flickerFree;
    flickerFree.setDuration(1500);
    QCOMPARE(flickerFree.duration(), 0);
    QCOMPARE(BlendTransition().duration(), 2000);
    QCOMPARE(RollTransition().duration(), 2000);
    BmpMaskTransition mask;
    QCOMPARE(mask.duration(), 1000);
    QCOMPARE(mask.smoothing(), 1);
    QVERIFY(!mask.isUsable());
    CircleTransition circle;
    QCOMPARE(circle.duration(), 2000);
    QCOMPARE(circle.smoothing(), 5);
    circle.setSmoothing(9);
    QCOMPARE(circle.smoothing(), 5);
    circle.setSmoothing(-2);
    QCOMPARE(circle.smoothing(), 0);
    circle.setDuration(-10);
    QCOMPARE(circle.duration(), 0);
    QVERIFY(!circle.abortOnEscape());
}

void TestTransitionEffects::hooksRunWhenAsked()
{
    BlendTransition blend;
    blend.runBeforeTransition(); // no hooks: nothing happens
    blend.runAfterTransition();
    QStringList calls;
    blend.setOnBeforeTransition([&] { calls << "before"; });
    blend.setOnAfterTransition([&] { calls << "after"; });
    blend.runBeforeTransition();
    blend.runAfterTransition();
    QCOMPARE(calls, QStringList({"before", "after"}));
}

void TestTransitionEffects::maskThreshold()
{
    BmpMaskTransition mask;
    mask.setMask(greyMask({0, 60, 127, 128, 200, 255}));
    mask.setSmoothing(0);
    QVERIFY(mask.isUsable());
    const QImage from = filled({6, 1}, qRgb(0, 0, 0));
    const QImage to = filled({6, 1}, qRgb(255, 255, 255));
    QImage out;
    mask.composeFrame(from, to, 0.5, out);
    // A pixel switches once the sweep has passed its grey level: dark first.
    const QList<double> expected{1, 1, 1, 0, 0, 0};
    for (int x = 0; x < 6; ++x)
        QCOMPARE(share(out, x, 0), expected[x]);
    mask.composeFrame(from, to, 0.9, out);
    QCOMPARE(share(out, 4, 0), 1.0);
    QCOMPARE(share(out, 5, 0), 0.0);
}

void TestTransitionEffects::maskSoftBand_data()
{
    QTest::addColumn<int>("smoothing");
    QTest::addColumn<double>("progress");
    for (const int smoothing : {1, 2, 5})
        for (const double progress : {0.1, 0.48, 0.5, 0.93})
            QTest::addRow("level %d at %.2f", smoothing, progress) << smoothing << progress;
}

void TestTransitionEffects::maskSoftBand()
{
    QFETCH(int, smoothing);
    QFETCH(double, progress);
    QList<int> levels;
    for (int level = 0; level < 256; ++level)
        levels << level;
    BmpMaskTransition mask;
    mask.setMask(greyMask(levels));
    mask.setSmoothing(smoothing);
    const double softness = smoothing * 0.02;
    QCOMPARE(mask.softness(), softness);
    const QImage from = filled({256, 1}, qRgb(0, 0, 0));
    const QImage to = filled({256, 1}, qRgb(255, 255, 255));
    QImage out;
    mask.composeFrame(from, to, progress, out);
    int inBand = 0;
    for (int level = 0; level < 256; ++level) {
        const double expected = lumaWipe(progress, level / 255.0, softness);
        if (expected > 0 && expected < 1)
            ++inBand;
        if (std::abs(share(out, level, 0) - expected) > 0.02)
            QFAIL(qPrintable(QStringLiteral("grey %1: %2 of the new screen, expected %3")
                                 .arg(level)
                                 .arg(share(out, level, 0))
                                 .arg(expected)));
    }
    // The band spans about softness * 255 grey levels while it is wholly in the sweep.
    const double front = progress * (1 + softness);
    if (front - softness >= 0 && front <= 1)
        QVERIFY(std::abs(inBand - softness * 255) <= 2);
}

void TestTransitionEffects::maskOfAnotherSizeIsScaled()
{
    BmpMaskTransition mask;
    mask.setMask(greyMask({0, 255}));
    mask.setSmoothing(0);
    const QImage from = filled({40, 4}, qRgb(0, 0, 0));
    const QImage to = filled({40, 4}, qRgb(255, 255, 255));
    QImage out;
    mask.composeFrame(from, to, 0.3, out);
    QCOMPARE(out.size(), QSize(40, 4));
    for (int y = 0; y < 4; ++y) {
        QCOMPARE(share(out, 0, y), 1.0);
        QCOMPARE(share(out, 9, y), 1.0);
        QCOMPARE(share(out, 30, y), 0.0);
        QCOMPARE(share(out, 39, y), 0.0);
    }
}

void TestTransitionEffects::grainyMask_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("smoothing");
    QTest::addColumn<double>("progress");
    // Rows written in place, and a frame large enough to be streamed past the cache.
    for (const QSize size : {QSize(203, 9), QSize(1600, 1000)})
        for (const int smoothing : {0, 1, 5})
            for (const double progress : {0.02, 0.5, 0.97})
                QTest::addRow("%dx%d level %d at %.2f", size.width(), size.height(), smoothing,
                              progress)
                    << size << smoothing << progress;
}

void TestTransitionEffects::grainyMask()
{
    // Random grey levels: every pixel switches on its own, whatever its neighbours do.
    QFETCH(QSize, size);
    QFETCH(int, smoothing);
    QFETCH(double, progress);
    QImage grey(size, QImage::Format_Grayscale8);
    QRandomGenerator random(11);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            grey.scanLine(y)[x] = static_cast<uchar>(random.bounded(256));
    BmpMaskTransition mask;
    mask.setMask(grey);
    mask.setSmoothing(smoothing);
    const QImage from = filled(size, qRgb(0, 0, 0));
    const QImage to = filled(size, qRgb(255, 255, 255));
    QImage out;
    mask.composeFrame(from, to, progress, out);
    const double softness = mask.softness();
    for (int y = 0; y < size.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(out.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int level = grey.constScanLine(y)[x];
            const double expected = lumaWipe(progress, level / 255.0, softness);
            const double got = qRed(row[x]) / 255.0;
            // A hard edge may take either side exactly at the front.
            const bool onFront = softness == 0 && std::abs(level / 255.0 - progress) < 0.003;
            if (std::abs(got - expected) > 0.02 && !onFront)
                QFAIL(qPrintable(QStringLiteral("(%1, %2), grey %3: %4 of the new screen, "
                                                "expected %5")
                                     .arg(x)
                                     .arg(y)
                                     .arg(level)
                                     .arg(got)
                                     .arg(expected)));
        }
    }
}

void TestTransitionEffects::maskFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("askedAs");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("usable");
    QTest::newRow("8-bit bmp with a grey table")
        << "mask.bmp"
        << "MASK.BMP" << int(QImage::Format_Indexed8) << true;
    QTest::newRow("grey png") << "Sub/wipe.png"
                              << "SUB\\WIPE.PNG" << int(QImage::Format_Grayscale8) << true;
    QTest::newRow("24-bit bmp") << "colour.bmp"
                                << "COLOUR.BMP" << int(QImage::Format_RGB888) << false;
    QTest::newRow("32-bit png") << "colour.png"
                                << "colour.png" << int(QImage::Format_ARGB32) << false;
    QTest::newRow("missing file") << ""
                                  << "NOPE.BMP" << 0 << false;
}

void TestTransitionEffects::maskFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QString, askedAs);
    QFETCH(int, format);
    QFETCH(bool, usable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Sub")));
    if (!fileName.isEmpty()) {
        QImage picture(8, 8, QImage::Format_Grayscale8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                picture.scanLine(y)[x] = static_cast<uchar>(x * 32);
        if (format == QImage::Format_Indexed8) {
            QList<QRgb> table;
            for (int i = 0; i < 256; ++i)
                table << qRgb(i, i, i);
            picture = picture.convertToFormat(QImage::Format_Indexed8, table);
        } else {
            picture = picture.convertToFormat(QImage::Format(format));
        }
        QVERIFY(picture.save(dir.filePath(fileName)));
    }
    BmpMaskTransition mask;
    if (!usable)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("mask")));
    QCOMPARE(mask.loadMask(dir.path() + QLatin1Char('/') + askedAs), usable);
    QCOMPARE(mask.isUsable(), usable);
    if (usable) {
        QCOMPARE(mask.mask().size(), QSize(8, 8));
        QCOMPARE(qGray(mask.mask().pixel(3, 0)), 96);
    }
}

void TestTransitionEffects::unusableMaskBlends()
{
    BmpMaskTransition mask;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("8 bits per pixel")));
    mask.setMask(filled({4, 4}, qRgb(10, 10, 10)));
    QVERIFY(!mask.isUsable());
    const QImage from = filled({9, 3}, qRgb(0, 0, 0));
    const QImage to = filled({9, 3}, qRgb(255, 255, 255));
    QImage out;
    mask.composeFrame(from, to, 0.5, out);
    QVERIFY(std::abs(share(out, 4, 1) - 0.5) < 0.01);
}

void TestTransitionEffects::circleRadius_data()
{
    QTest::addColumn<double>("progress");
    QTest::newRow("quarter") << 0.25;
    QTest::newRow("half") << 0.5;
    QTest::newRow("most") << 0.8;
}

void TestTransitionEffects::circleRadius()
{
    QFETCH(double, progress);
    CircleTransition circle;
    circle.setSmoothing(0);
    const QSize size(81, 61);
    const QImage from = filled(size, qRgb(0, 0, 0));
    const QImage to = filled(size, qRgb(255, 255, 255));
    QImage out;
    circle.composeFrame(from, to, progress, out);
    // Distances from the middle of the frame to pixel centres; the sweep runs from
    // the nearest pixel to the farthest corner.
    // The middle pixel lies on the centre.
    const double radius = progress * std::hypot(40.0, 30.0);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const double d = std::hypot(x + 0.5 - 40.5, y + 0.5 - 30.5);
            if (std::abs(d - radius) < 0.01)
                continue;
            QCOMPARE(share(out, x, y), d < radius ? 1.0 : 0.0);
        }
}

void TestTransitionEffects::circleSoftEdgeOnLargeFrames_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("small") << QSize(67, 45);
    // Large frames are written around the cache: in place when all rows start alike
    // in a cache line, through a row buffer otherwise.
    QTest::newRow("full hd") << QSize(1920, 1080);
    QTest::newRow("large, odd rows") << QSize(1925, 1000);
}

void TestTransitionEffects::circleSoftEdgeOnLargeFrames()
{
    QFETCH(QSize, size);
    CircleTransition circle; // smoothing 5
    const QImage from = filled(size, qRgb(0, 0, 0));
    const QImage to = filled(size, qRgb(255, 255, 255));
    QImage out;
    const double cx = size.width() / 2.0;
    const double cy = size.height() / 2.0;
    double nearest = 1e9;
    double farthest = 0;
    for (const double x : {std::floor(cx) + 0.5, std::ceil(cx) - 0.5, 0.5})
        for (const double y : {std::floor(cy) + 0.5, std::ceil(cy) - 0.5, 0.5}) {
            nearest = std::min(nearest, std::hypot(x - cx, y - cy));
            farthest = std::max(farthest, std::hypot(x - cx, y - cy));
        }
    for (const double progress : {0.3, 0.6}) {
        circle.composeFrame(from, to, progress, out);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                const double expected =
                    lumaWipe(progress, (d - nearest) / (farthest - nearest), 0.1);
                if (std::abs(share(out, x, y) - expected) > 0.02)
                    QFAIL(qPrintable(
                        QStringLiteral("pixel %1,%2 at %3").arg(x).arg(y).arg(progress)));
            }
    }
}

void TestTransitionEffects::circleOrigins()
{
    const QSize size(30, 20);
    const QImage from = filled(size, qRgb(0, 0, 0));
    const QImage to = filled(size, qRgb(255, 255, 255));
    QImage out;
    struct Case
    {
        int style;
        QPoint first;
        QPoint last;
    };
    for (const Case& c :
         {Case{1, {0, 0}, {29, 19}}, Case{2, {29, 0}, {0, 19}}, Case{3, {0, 19}, {29, 0}},
          Case{4, {29, 19}, {0, 0}}, Case{5, {15, 0}, {0, 19}}, Case{6, {15, 19}, {0, 0}},
          Case{7, {0, 10}, {29, 0}}, Case{8, {29, 10}, {0, 0}}}) {
        CircleTransition circle;
        circle.setSmoothing(0);
        circle.setStyle(c.style);
        circle.composeFrame(from, to, 0.1, out);
        QCOMPARE(share(out, c.first.x(), c.first.y()), 1.0);
        QCOMPARE(share(out, c.last.x(), c.last.y()), 0.0);
        // Closing: the new screen comes in from the far side towards the point.
        circle.setSubStyle(1);
        circle.composeFrame(from, to, 0.1, out);
        QCOMPARE(share(out, c.first.x(), c.first.y()), 0.0);
        QCOMPARE(share(out, c.last.x(), c.last.y()), 1.0);
    }
}

void TestTransitionEffects::diagonalSubStyles()
{
    const QSize size(40, 20);
    const QImage from = filled(size, qRgb(0, 0, 0));
    const QImage to = filled(size, qRgb(255, 255, 255));
    QImage out;
    DiagonalTransition diagonal;
    diagonal.setSmoothing(0);
    const QPoint topLeft(0, 0), topRight(39, 0), bottomLeft(0, 19), bottomRight(39, 19);
    const QPoint middle(20, 10);
    auto isNew = [&](QPoint p) {
        return share(out, p.x(), p.y()) == 1.0;
    };
    const QList<QPoint> corners{topLeft, topRight, bottomLeft, bottomRight};
    for (int style = 0; style < 4; ++style) {
        diagonal.setStyle(style);
        diagonal.setSubStyle(0);
        diagonal.composeFrame(from, to, 0.1, out);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(isNew(corners[i]), i == style);
        diagonal.composeFrame(from, to, 0.5, out);
        QVERIFY(!isNew(corners[3 - style]));
    }
    diagonal.setStyle(0);
    diagonal.setSubStyle(1); // from both corners towards the other diagonal
    diagonal.composeFrame(from, to, 0.2, out);
    QVERIFY(isNew(topLeft) && isNew(bottomRight));
    QVERIFY(!isNew(middle) && !isNew(topRight) && !isNew(bottomLeft));
    diagonal.setSubStyle(2); // from the other diagonal out to both corners
    diagonal.composeFrame(from, to, 0.2, out);
    QVERIFY(!isNew(topLeft) && !isNew(bottomRight));
    QVERIFY(isNew(middle) && isNew(topRight) && isNew(bottomLeft));
}

void TestTransitionEffects::radialDirections()
{
    const QSize size(40, 40);
    const QImage from = filled(size, qRgb(0, 0, 0));
    const QImage to = filled(size, qRgb(255, 255, 255));
    QImage out;
    RadialTransition radial;
    radial.setSmoothing(0);
    // Points round the clock face at one, two, four, ... o'clock.
    auto at = [](int hour) {
        const double angle = hour * M_PI / 6;
        return QPoint(int(20 + 15 * std::sin(angle)), int(20 - 15 * std::cos(angle)));
    };
    auto isNew = [&](int hour) {
        return share(out, at(hour).x(), at(hour).y()) == 1.0;
    };
    radial.composeFrame(from, to, 0.3, out); // clockwise from twelve
    QVERIFY(isNew(1) && isNew(2) && !isNew(5) && !isNew(11));
    radial.setSubStyle(1); // anticlockwise
    radial.composeFrame(from, to, 0.3, out);
    QVERIFY(isNew(11) && isNew(10) && !isNew(7) && !isNew(1));
    radial.setSubStyle(2); // both ways
    radial.composeFrame(from, to, 0.3, out);
    QVERIFY(isNew(1) && isNew(11) && !isNew(5) && !isNew(7));
    radial.setSubStyle(3); // two hands
    radial.composeFrame(from, to, 0.3, out);
    QVERIFY(isNew(1) && isNew(7) && !isNew(5) && !isNew(11));
    radial.setSubStyle(0);
    radial.setStyle(1); // from three o'clock
    radial.composeFrame(from, to, 0.2, out);
    QVERIFY(isNew(4) && !isNew(2) && !isNew(9));
}

void TestTransitionEffects::interlacedBands()
{
    const QSize size(40, 16);
    const QImage from = filled(size, qRgb(0, 0, 0));
    const QImage to = filled(size, qRgb(255, 255, 255));
    QImage out;
    InterlacedTransition interlaced;
    interlaced.setSmoothing(0);
    interlaced.composeFrame(from, to, 0.3, out); // 2-pixel rows from left and right in turn
    for (const int y : {0, 1, 4, 5}) {
        QCOMPARE(share(out, 0, y), 1.0);
        QCOMPARE(share(out, 39, y), 0.0);
    }
    for (const int y : {2, 3, 6, 7}) {
        QCOMPARE(share(out, 0, y), 0.0);
        QCOMPARE(share(out, 39, y), 1.0);
    }
    interlaced.setSubStyle(1); // 4-pixel rows
    interlaced.composeFrame(from, to, 0.3, out);
    QCOMPARE(share(out, 0, 3), 1.0);
    QCOMPARE(share(out, 0, 4), 0.0);
    QCOMPARE(share(out, 39, 4), 1.0);
    interlaced.setStyle(2); // two passes: even rows downwards, then odd rows upwards
    interlaced.setSubStyle(0);
    interlaced.composeFrame(from, to, 0.3, out);
    QCOMPARE(share(out, 5, 0), 1.0);
    QCOMPARE(share(out, 5, 2), 0.0);
    QCOMPARE(share(out, 5, 12), 0.0);
    interlaced.composeFrame(from, to, 0.8, out);
    QCOMPARE(share(out, 5, 12), 1.0);
    QCOMPARE(share(out, 5, 14), 1.0);
    QCOMPARE(share(out, 5, 2), 0.0);
    interlaced.setStyle(1); // 2-pixel columns from the top and the bottom in turn
    interlaced.composeFrame(from, to, 0.3, out);
    QCOMPARE(share(out, 0, 0), 1.0);
    QCOMPARE(share(out, 0, 15), 0.0);
    QCOMPARE(share(out, 2, 0), 0.0);
    QCOMPARE(share(out, 2, 15), 1.0);
}

void TestTransitionEffects::rollUnrollsDownwards()
{
    RollTransition roll;
    const QSize size(16, 80);
    const QImage from = noise(size, QImage::Format_RGB32, 3);
    const QImage to = filled(size, qRgb(200, 100, 50));
    QImage out;
    const double progress = 0.4;
    roll.composeFrame(from, to, progress, out);
    const int top = RollTransition::rollTop(size.height(), progress);
    const int height = RollTransition::rollHeight(size.height());
    QCOMPARE(height, 10);
    QCOMPARE(top, 26);
    for (int y = 0; y < size.height(); ++y) {
        const QRgb pixel = out.pixel(7, y);
        if (y < top) {
            QCOMPARE(pixel, to.pixel(7, y));
        } else if (y >= top + height) {
            QCOMPARE(pixel, from.pixel(7, y));
        } else {
            // The roll: the new screen, shaded darker towards its rims.
            QVERIFY(qRed(pixel) <= 200 && qRed(pixel) >= 100);
            QVERIFY(qBlue(pixel) <= 50);
            QCOMPARE(qAlpha(pixel), 255);
        }
    }
    QVERIFY(qRed(out.pixel(7, top)) < qRed(out.pixel(7, top + height / 2)));
}

void TestTransitionEffects::mismatchedScreens()
{
    BlendTransition blend;
    const QImage from = filled({20, 10}, qRgb(0, 0, 0));
    QImage to(40, 20, QImage::Format_ARGB32);
    to.fill(qRgb(255, 255, 255));
    QImage out(3, 3, QImage::Format_Mono);
    blend.composeFrame(from, to, 1.0, out);
    QCOMPARE(out.size(), QSize(20, 10));
    QCOMPARE(out.format(), QImage::Format_RGB32);
    QCOMPARE(out.pixel(10, 5), qRgb(255, 255, 255));
    blend.composeFrame(QImage(), to, 0.5, out);
    QVERIFY(out.isNull());
}

void TestTransitionEffects::frameBufferIsKeptAndPlacedApart()
{
    // A frame written at nearly the same place within a memory page as a screen
    // it reads is slow to write: it is laid out apart from both, once.
    BlendTransition blend;
    const QImage from = filled({640, 480}, qRgb(0, 0, 0));
    const QImage to = filled({640, 480}, qRgb(255, 255, 255));
    QImage out = from.copy();
    blend.composeFrame(from, to, 0.5, out);
    const uchar* first = out.constBits();
    auto offset = [](const uchar* data) {
        return int(quintptr(data) % 4096);
    };
    for (const QImage* screen : {&from, &to}) {
        const int apart = (offset(first) - offset(screen->constBits()) + 4096) % 4096;
        QVERIFY(std::min(apart, 4096 - apart) >= 512);
    }
    blend.composeFrame(from, to, 0.75, out);
    QCOMPARE(out.constBits(), first);
    QVERIFY(std::abs(share(out, 639, 479) - 0.75) < 0.01);
    QCOMPARE(out.size(), from.size());
    QCOMPARE(out.format(), from.format());
}

QTEST_GUILESS_MAIN(TestTransitionEffects)
#include "tst_transitioneffects.moc"
