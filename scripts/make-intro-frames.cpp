// Paints the frames of the sample intro video, Spanish titles for Verolax,
// and writes them raw (BGRx, top row first) to standard output for
// scripts/make-intro to encode. Arguments: width height frames-per-second seconds.
#include <QEasingCurve>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

namespace {

// The palette shared by the background, the titles and the progress line; kNavy and kDeep are the
// outer stops of the background's radial gradient.
const QColor kNavy(0x14, 0x2B, 0x4F);
const QColor kDeep(0x0A, 0x16, 0x2B);
const QColor kMint(0x4F, 0xD1, 0xB5);
const QColor kGold(0xFF, 0xD2, 0x4A);

// The frames are painted for 1024x768 and scaled to the size asked for.
constexpr qreal kW = 1024;
// paintFrame always draws in this 1024x768 space, and main scales the painter by width/kW and
// height/kH, so a 1920x1080 output stretches x by 1.875 and y by 1.40625.
constexpr qreal kH = 768;

QFont font(qreal pixels, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    // setPixelSize takes whole pixels, so the size is rounded and kept at 1 or more.
    f.setPixelSize(qMax(1, qRound(pixels)));
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// 0 before from, 1 after to, eased in between.
qreal ramp(qreal t, qreal from, qreal to)
{
    if (t <= from)
        return 0;
    if (t >= to)
        return 1;
    // Built once and reused by every call. A t between from and to becomes progress 0..1 before
    // easing: ramp(1.1, 0.8, 1.4) gives progress 0.5, which InOutCubic maps to 0.5.
    static const QEasingCurve curve(QEasingCurve::InOutCubic);
    return curve.valueForProgress((t - from) / (to - from));
}

// Fades in over [in, in + 0.6] and out over [out - 0.6, out].
qreal visibility(qreal t, qreal in, qreal out)
{
    // A rise times a fall: with in 0.2 and out 2.8 the value is 1 from 0.8 to 2.2 and 0 from 2.8
    // on; if the two windows overlap, the product never reaches 1.
    return ramp(t, in, in + 0.6) * (1 - ramp(t, out - 0.6, out));
}

void background(QPainter& p, qreal t)
{
    // The gradient's centre drifts right by 2% of the width each second.
    QRadialGradient g(QPointF(kW * (0.3 + 0.02 * t), kH * 0.3), kW * 0.95);
    g.setColorAt(0, QColor(0x1F, 0x4E, 0x79));
    g.setColorAt(0.55, kNavy);
    g.setColorAt(1, kDeep);
    p.fillRect(QRectF(0, 0, kW, kH), g);
    // Slowly drifting lights.
    for (int i = 0; i < 6; ++i) {
        const qreal phase = i * 1.7;
        // Each light follows its own sine and cosine path, offset by phase, and stays within 42%
        // of the width and 38% of the height of the centre.
        const QPointF c(kW * (0.5 + 0.42 * qSin(0.23 * t + phase)),
                        kH * (0.5 + 0.38 * qCos(0.17 * t + phase * 1.3)));
        const qreal r = 120 + 60 * i;
        QRadialGradient light(c, r);
        // Odd lights are mint and even ones teal, alpha 34 at the centre and fading to 0 at radius
        // r.
        QColor inner = i % 2 ? kMint : QColor(0x12, 0x8C, 0x8C);
        inner.setAlpha(34);
        QColor outer = inner;
        outer.setAlpha(0);
        light.setColorAt(0, inner);
        light.setColorAt(1, outer);
        p.setPen(Qt::NoPen);
        p.setBrush(light);
        p.drawEllipse(c, r, r);
    }
    // A band of light that sweeps across once.
    const qreal x = -300 + (kW + 600) * ramp(t, 0.5, 7.5);
    QLinearGradient sweep(x - 160, 0, x + 160, 0);
    sweep.setColorAt(0, QColor(255, 255, 255, 0));
    sweep.setColorAt(0.5, QColor(255, 255, 255, 18));
    sweep.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, kW, kH), sweep);
}

void centredText(QPainter& p, const QString& text, const QFont& f, qreal y, QColor color,
                 qreal opacity, qreal dx = 0)
{
    // Nothing would show, so the save, restore and text layout are skipped.
    if (opacity <= 0)
        return;
    p.save();
    p.setOpacity(opacity);
    p.setFont(f);
    p.setPen(color);
    // The box spans the full width shifted by dx; its top sits one pixel size above y and it is
    // 1.4 pixel sizes tall.
    p.drawText(QRectF(dx, y - f.pixelSize(), kW, f.pixelSize() * 1.4),
               Qt::AlignHCenter | Qt::AlignTop, text);
    p.restore();
}

void capsule(QPainter& p, QPointF centre, qreal length, qreal opacity)
{
    p.save();
    p.setOpacity(opacity);
    // Half as tall as long, e.g. 110 by 55 in the product scene; a corner radius of half the
    // height rounds both ends fully.
    const QRectF body(centre.x() - length / 2, centre.y() - length / 4, length, length / 2);
    QLinearGradient g(body.topLeft(), body.topRight());
    g.setColorAt(0, kMint);
    // Two stops at 0.5 make a hard split: the left half is mint and the right half near-white.
    g.setColorAt(0.5, kMint);
    g.setColorAt(0.5, QColor(255, 255, 255, 235));
    g.setColorAt(1, QColor(255, 255, 255, 235));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Translating to the centre, rotating by -35 degrees and translating back turns the capsule
    // about its own centre instead of the origin.
    p.translate(centre);
    p.rotate(-35);
    p.translate(-centre);
    p.drawRoundedRect(body, body.height() / 2, body.height() / 2);
    p.restore();
}

void paintFrame(QPainter& p, qreal t)
{
    background(p, t);

    // 1. The laboratory presents.
    const qreal first = visibility(t, 0.2, 2.8);
    centredText(p, QStringLiteral("Laboratorios Aldana"), font(46, true), kH * 0.46, Qt::white,
                first);
    centredText(p, QStringLiteral("presenta"), font(28, false, true), kH * 0.46 + 62, kMint,
                first * ramp(t, 0.8, 1.4));

    // 2. The product.
    const qreal second = visibility(t, 2.7, 5.9);
    if (second > 0) {
        // Grows from 0.9 to 1.0 between 2.7 and 4.0 s, scaled about (kW/2, 0.44 kH) so the capsule
        // and the title stay anchored there.
        const qreal grow = 0.9 + 0.1 * ramp(t, 2.7, 4.0);
        p.save();
        p.translate(kW / 2, kH * 0.44);
        p.scale(grow, grow);
        p.translate(-kW / 2, -kH * 0.44);
        capsule(p, QPointF(kW / 2 - 250, kH * 0.44 - 40), 110, second);
        // dx 60 shifts the title right, leaving room for the capsule on its left.
        centredText(p, QStringLiteral("Verolax"), font(120, true), kH * 0.44, Qt::white, second,
                    60);
        // Restored before the gold subtitle, so the subtitle is not scaled.
        p.restore();
        centredText(p, QStringLiteral("Información para profesionales sanitarios"), font(30),
                    kH * 0.44 + 110, kGold, second * ramp(t, 3.4, 4.0));
    }

    // 3. What the visit offers, one line after another.
    const qreal third = visibility(t, 5.8, 20.0);
    if (third > 0) {
        centredText(p, QStringLiteral("Descubra Verolax"), font(56, true), kH * 0.3, Qt::white,
                    third);
        const QStringList lines{QStringLiteral("Ficha técnica y posología"),
                                QStringLiteral("Referencias bibliográficas"),
                                QStringLiteral("Documentación en su correo electrónico")};
        for (int i = 0; i < lines.size(); ++i) {
            // Each line starts 0.35 s after the one before it and slides in from 80 px to the left
            // as its own fade rises, since dx is -80 * (1 - in).
            const qreal in = ramp(t, 6.2 + 0.35 * i, 6.8 + 0.35 * i);
            centredText(p, QStringLiteral("·  ") + lines[i] + QStringLiteral("  ·"), font(32),
                        kH * 0.47 + 64 * i, i == 1 ? kMint : QColor(0xE8, 0xEE, 0xF6), in,
                        -80 * (1 - in));
        }
    }
    // A thin line that fills as the intro runs.
    p.fillRect(QRectF(0, kH - 6, kW * t / 8.0, 6), QColor(0x4F, 0xD1, 0xB5, 160));
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    // Exactly four arguments after the program's name.
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s width height fps seconds\n", argv[0]);
        return 2;
    }
    const int width = QByteArray(argv[1]).toInt();
    const int height = QByteArray(argv[2]).toInt();
    const int fps = QByteArray(argv[3]).toInt();
    const qreal seconds = QByteArray(argv[4]).toDouble();
    if (width <= 0 || height <= 0 || fps <= 0 || seconds <= 0)
        return 2;
    // One image is reused for every frame; the background's full-size fill covers what the frame
    // before left.
    QImage frame(width, height, QImage::Format_RGB32);
    // Rounded frame count, e.g. 8 s at 25 fps gives 200 frames, painted at t = i / fps.
    const int count = qRound(seconds * fps);
    for (int i = 0; i < count; ++i) {
        // A painter per frame, ended before the rows are read, so each frame is complete when
        // written.
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(width / kW, height / kH);
        paintFrame(p, qreal(i) / fps);
        p.end();
        // Format_RGB32 is BGRx in memory on little-endian machines.
        for (int y = 0; y < height; ++y) {
            // Each row is width pixels of 4 bytes; a short write stops the program with exit code
            // 1.
            if (std::fwrite(frame.constScanLine(y), 4, width, stdout) != size_t(width))
                return 1;
        }
    }
    // A failed final flush also exits with 1, so whoever reads the stream learns it may be cut
    // short.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
