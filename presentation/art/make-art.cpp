// Paints the sample presentation's pictures: screen backgrounds, button
// states and a transition mask. Run at build time, so that nothing is
// downloaded and no picture is stored in the repository.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {

const QColor kNavy(0x14, 0x2B, 0x4F);
const QColor kTeal(0x12, 0x8C, 0x8C);
const QColor kMint(0x4F, 0xD1, 0xB5);
const QColor kPaper(0xF4, 0xF7, 0xFB);
const QColor kInk(0x1A, 0x2B, 0x4C);
// The screen size of the sample presentation. The light screens, the intro and the mask are
// painted at 1024x768. Only the start-up background in main is painted at 1920x1080.
const QSize kArea(1024, 768);

// The size is set in pixels rather than points, so text heights are given in the image's own
// pixels.
QFont font(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Tiles the area with outlined hexagons, each pointed at top and bottom, with circumradius size.
// Rows are size*1.5 apart and columns size*sqrt(3) apart, and every odd row is shifted by half a
// column. Both loops run one cell past the right and bottom edges so the pattern reaches them. For
// size 38, columns are about 65.8 pixels apart and rows 57 apart. The painter state is saved and
// restored, so the caller's pen and brush come back unchanged.
void hexagons(QPainter& p, const QRectF& area, qreal size, QColor color)
{
    p.save();
    p.setPen(QPen(color, 1.2));
    p.setBrush(Qt::NoBrush);
    const qreal w = size * qSqrt(3.0);
    for (qreal y = area.top(); y < area.bottom() + size; y += size * 1.5) {
        // The row index is computed from y instead of being counted, and rounding absorbs
        // floating-point drift. For size 22, the third row at top+66 gives 66/33 = 2, so that row
        // is not shifted.
        const int row = qRound((y - area.top()) / (size * 1.5));
        for (qreal x = area.left() + (row % 2 ? w / 2 : 0); x < area.right() + w; x += w) {
            QPainterPath hex;
            for (int i = 0; i < 6; ++i) {
                const qreal a = qDegreesToRadians(60.0 * i - 30.0);
                const QPointF pt(x + size * qCos(a), y + size * qSin(a));
                // The first vertex starts the path and the other five extend it.
                i == 0 ? hex.moveTo(pt) : hex.lineTo(pt);
            }
            hex.closeSubpath();
            p.drawPath(hex);
        }
    }
    p.restore();
}

// Draws a tilted two-tone capsule whose unrotated bottom-left corner is at 'at', then the name to
// its right with its baseline at at.y(). size is the text's pixel size and also scales the
// capsule. For size 30 the capsule is 33x16.5 and the text starts 40.5 pixels to the right of at.
void logo(QPainter& p, QPointF at, int size, QColor text)
{
    p.save();
    // A capsule mark beside the product name.
    QRectF capsule(at.x(), at.y() - size * 0.55, size * 1.1, size * 0.55);
    p.setPen(Qt::NoPen);
    QLinearGradient g(capsule.topLeft(), capsule.topRight());
    g.setColorAt(0, kMint);
    // Two stops at 0.5 make a hard edge instead of a blend: the left half is solid mint and the
    // right half is translucent white.
    g.setColorAt(0.5, kMint);
    g.setColorAt(0.5, QColor(255, 255, 255, 230));
    g.setColorAt(1, QColor(255, 255, 255, 230));
    p.setBrush(g);
    // Rotating about the capsule's centre, not the origin, tilts it in place by 35 degrees
    // counter-clockwise.
    p.translate(capsule.center());
    p.rotate(-35);
    p.translate(-capsule.center());
    p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    p.restore();
    // The rotation was dropped by the restore above, so the name is drawn level.
    p.save();
    p.setPen(text);
    p.setFont(font(size, true));
    p.drawText(QPointF(at.x() + size * 1.35, at.y()), QStringLiteral("Verolax"));
    p.restore();
}

// Paints an opaque dark backdrop of any size: a radial gradient lit from the upper left, a faint
// hexagon grid, then three translucent curved bands lower down.
QImage darkBackground(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(size.width() * 0.3, size.height() * 0.25), size.width() * 0.9);
    g.setColorAt(0, QColor(0x1F, 0x4E, 0x79));
    g.setColorAt(0.55, kNavy);
    g.setColorAt(1, QColor(0x0A, 0x16, 0x2B));
    p.fillRect(img.rect(), g);
    hexagons(p, img.rect(), 38, QColor(255, 255, 255, 14));
    // Soft light bands.
    for (int i = 0; i < 3; ++i) {
        QLinearGradient band(0, 0, size.width(), size.height());
        band.setColorAt(0, QColor(79, 209, 181, 0));
        // Each band is fainter than the one above it, with peak alpha 26, 19 and 12 for i = 0, 1
        // and 2, fading to zero at both ends of the diagonal.
        band.setColorAt(0.5, QColor(79, 209, 181, 26 - i * 7));
        band.setColorAt(1, QColor(79, 209, 181, 0));
        QPainterPath path;
        // The bands start at 55 %, 67 % and 79 % of the height. On 1080 pixels that is about 594,
        // 724 and 853.
        const qreal y = size.height() * (0.55 + 0.12 * i);
        path.moveTo(0, y);
        path.cubicTo(size.width() * 0.35, y - 120, size.width() * 0.65, y + 90, size.width(),
                     y - 40);
        path.lineTo(size.width(), y + 30);
        path.cubicTo(size.width() * 0.65, y + 140, size.width() * 0.35, y - 60, 0, y + 60);
        path.closeSubpath();
        p.fillPath(path, band);
    }
    return img;
}

// Paints the shared light layout at kArea: a gradient header with the logo and a caption, then the
// title and subtitle, then a translucent footer wave. Empty strings give the bare menu background.
QImage lightScreen(const QString& title, const QString& subtitle)
{
    QImage img(kArea, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(img.rect(), kPaper);
    // Header band.
    QLinearGradient header(0, 0, kArea.width(), 0);
    header.setColorAt(0, kNavy);
    header.setColorAt(1, kTeal);
    QPainterPath band;
    band.moveTo(0, 0);
    band.lineTo(kArea.width(), 0);
    band.lineTo(kArea.width(), 96);
    // The header's lower edge curves from y = 96 at the right to y = 118 at the left instead of
    // running straight across.
    band.cubicTo(700, 130, 320, 86, 0, 118);
    band.closeSubpath();
    p.fillPath(band, header);
    // The hexagon area extends past the top and right edges, so the pattern is cut off by them
    // rather than ending inside the image.
    hexagons(p, QRectF(600, -20, 460, 140), 22, QColor(255, 255, 255, 22));
    logo(p, QPointF(48, 62), 30, Qt::white);
    p.setPen(QColor(255, 255, 255, 210));
    p.setFont(font(14));
    p.drawText(QRectF(560, 24, 420, 30), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Laboratorios Aldana"));
    // Title.
    p.setPen(kInk);
    p.setFont(font(30, true));
    // The baselines sit 40 and 14 pixels above 178, that is at 138 and 164.
    p.drawText(QPointF(72, 178 - 40), title);
    p.setPen(QColor(0x5A, 0x6B, 0x85));
    p.setFont(font(15));
    p.drawText(QPointF(72, 178 - 14), subtitle);
    // Footer wave.
    QPainterPath wave;
    wave.moveTo(0, kArea.height());
    wave.lineTo(0, 740);
    wave.cubicTo(300, 700, 650, 780, kArea.width(), 728);
    wave.lineTo(kArea.width(), kArea.height());
    wave.closeSubpath();
    QLinearGradient footer(0, 700, kArea.width(), kArea.height());
    footer.setColorAt(0, QColor(0x12, 0x8C, 0x8C, 40));
    footer.setColorAt(1, QColor(0x14, 0x2B, 0x4F, 60));
    p.fillPath(wave, footer);
    return img;
}

// Draws a white rounded panel with a soft shadow. Six nearly transparent rectangles, each one
// pixel smaller than the last and all offset 3 pixels down, pile up their alpha so the shadow is
// darkest next to the card.
void card(QPainter& p, const QRectF& r)
{
    p.save();
    for (int i = 6; i > 0; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 43, 79, 5));
        p.drawRoundedRect(r.adjusted(-i, -i + 3, i, i + 3), 14 + i, 14 + i);
    }
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0xDC, 0xE6, 0xF2), 1));
    p.drawRoundedRect(r, 14, 14);
    p.restore();
}

QImage registration()
{
    QImage img = lightScreen(
        QStringLiteral("Registro del profesional sanitario"),
        QStringLiteral("Sus datos nos permiten enviarle la documentación que solicite."));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Room below the signature for the consent's ticks.
    card(p, QRectF(60, 150, 904, 530));
    p.setPen(kInk);
    p.setFont(font(15, true));
    const QStringList labels = {QStringLiteral("Nombre"), QStringLiteral("Primer apellido"),
                                QStringLiteral("Segundo apellido"),
                                QStringLiteral("Correo electrónico"),
                                QStringLiteral("Especialidad y provincia")};
    // The labels are right-aligned in 45-pixel rows starting at y = 164, so the fifth row ends at
    // 164 + 4*45 + 44 = 388, above the signature caption at 400.
    for (int i = 0; i < labels.size(); ++i)
        p.drawText(QRectF(70, 164 + 45 * i, 160, 44),
                   Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, labels[i]);
    p.drawText(QRectF(80, 400, 150, 32), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Firma"));
    // The signature area, drawn by the screen at 246,400 525x203.
    p.setPen(QPen(QColor(0x9F, 0xB3, 0xC8), 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // The frame is 4 pixels larger on each side than the area: 246 - 4 = 242 and 525 + 8 = 533.
    p.drawRoundedRect(QRectF(242, 396, 533, 211), 8, 8);
    p.setPen(QColor(0x8A, 0x9B, 0xB0));
    p.setFont(font(13));
    p.drawText(QRectF(80, 440, 150, 100), Qt::AlignRight | Qt::TextWordWrap,
               QStringLiteral("Firme en el recuadro con el dedo, un lápiz o el ratón. Doble toque "
                              "o doble clic para borrar."));
    return img;
}

// The light layout plus one empty card, and nothing else.
QImage sending()
{
    QImage img = lightScreen(
        QStringLiteral("Su solicitud"),
        QStringLiteral(
            "Marque los documentos y referencias que desea recibir por correo electrónico."));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    card(p, QRectF(64, 142, 896, 516));
    return img;
}

QImage intro()
{
    QImage img = darkBackground(kArea);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The logo and caption positions are fixed, not measured. The caption band starts at 440, just
    // below the logo's baseline at 400.
    logo(p, QPointF(300, 400), 64, Qt::white);
    p.setPen(QColor(255, 255, 255, 190));
    p.setFont(font(20));
    p.drawText(QRectF(0, 440, kArea.width(), 40), Qt::AlignHCenter,
               QStringLiteral("Información para profesionales sanitarios"));
    return img;
}

// The four states a button picture is painted in. main maps each state to a file-name suffix.
enum class Look
{
    Normal,
    Roll,
    Pressed,
    Disabled
};

// Paints a pill on a transparent background. On light screens the pill is teal; on dark screens it
// is translucent navy with a white border. Colour, shadow and offset vary with the look.
QImage button(QSize size, Look look, bool dark)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The insets leave room for the shadow and the border. For 200x48 the pill is 196x43 with a
    // radius of 21.5.
    const QRectF r = QRectF(img.rect()).adjusted(2, 2, -2, -3);
    const qreal radius = r.height() / 2;
    // Shadow.
    if (look != Look::Pressed && look != Look::Disabled) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(10, 22, 43, 50));
        p.drawRoundedRect(r.translated(0, 2), radius, radius);
    }
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    if (dark) {
        // Dark buttons change only their opacity: 200 for rollover, 230 for pressed, and 150 for
        // normal and disabled.
        const int alpha = look == Look::Roll ? 200 : look == Look::Pressed ? 230 : 150;
        g.setColorAt(0, QColor(20, 43, 79, alpha));
        g.setColorAt(1, QColor(10, 22, 43, alpha));
    } else {
        switch (look) {
        case Look::Normal:
            g.setColorAt(0, QColor(0x1A, 0xA3, 0x9C));
            g.setColorAt(1, QColor(0x0E, 0x7C, 0x7B));
            break;
        case Look::Roll:
            g.setColorAt(0, QColor(0x2C, 0xC0, 0xB2));
            g.setColorAt(1, QColor(0x15, 0x96, 0x90));
            break;
        case Look::Pressed:
            g.setColorAt(0, QColor(0x0B, 0x5E, 0x61));
            g.setColorAt(1, QColor(0x10, 0x74, 0x75));
            break;
        case Look::Disabled:
            g.setColorAt(0, QColor(0xC9, 0xD2, 0xDC));
            g.setColorAt(1, QColor(0xB4, 0xBF, 0xCB));
            break;
        }
    }
    p.setBrush(g);
    const QColor border =
        dark ? QColor(255, 255, 255, look == Look::Roll ? 230 : 150) : QColor(255, 255, 255, 60);
    p.setPen(QPen(border, dark ? 1.5 : 1));
    // The pressed face moves 1 pixel down.
    p.drawRoundedRect(look == Look::Pressed ? r.translated(0, 1) : r, radius, radius);
    // The gloss covers the upper half of the face and fades from white to clear.
    if (!dark && look != Look::Pressed) {
        QLinearGradient gloss(r.topLeft(), QPointF(r.left(), r.center().y()));
        gloss.setColorAt(0, QColor(255, 255, 255, 60));
        gloss.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(gloss);
        p.drawRoundedRect(r.adjusted(2, 2, -2, -r.height() / 2), radius - 2, radius - 2);
    }
    return img;
}

// Takes the picture by value, paints the caption on that copy and returns it. The rectangle is
// shortened by 2 pixels, which centres the text 1 pixel above the middle.
QImage labelled(QImage picture, const QString& text)
{
    QPainter p(&picture);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::white);
    p.setFont(font(15, true));
    p.drawText(picture.rect().adjusted(0, 0, 0, -2), Qt::AlignCenter, text);
    return picture;
}

QImage mask(QSize size)
{
    // A spiral sweep: grey levels grow with the angle and the distance.
    QImage img(size, QImage::Format_Grayscale8);
    // maxR is the distance from the centre to a corner, 640 for 1024x768. This puts dist in 0..1
    // and angle in 0..1, starting from the left. At the middle of the left edge, dist is 0.8 and
    // angle is 1, giving (0.56 + 0.3) * 255 = 219. At the middle of the right edge, angle is 0.5,
    // giving 181.
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    const qreal maxR = qSqrt(c.x() * c.x() + c.y() * c.y());
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const qreal dx = x - c.x();
            const qreal dy = y - c.y();
            const qreal angle = (qAtan2(dy, dx) + M_PI) / (2 * M_PI);
            const qreal dist = qSqrt(dx * dx + dy * dy) / maxR;
            line[x] = static_cast<uchar>(qBound(0.0, (dist * 0.7 + angle * 0.3) * 255.0, 255.0));
        }
    }
    return img;
}

// Creates the folder first, then lets the extension choose the format. JPEG files use quality 92;
// other formats use the default (-1). A failure only warns, so main goes on writing the rest.
bool save(const QImage& img, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const bool ok = img.save(path, nullptr, path.endsWith(QLatin1String(".jpg")) ? 92 : -1);
    if (!ok)
        qWarning("could not write %s", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    // The output folder is the only argument; with no argument the program exits with 2.
    if (argc < 2)
        return 2;
    const QString dat = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    // The &= operator rather than && keeps every later save running after a failure, and the exit
    // code is 1 if any save failed.
    bool ok = save(darkBackground(QSize(1920, 1080)), dat + "interfaz/inicializar/fondo.jpg");
    ok &= save(intro(), dat + "interfaz/entrada/fondo.jpg");
    ok &=
        save(lightScreen(QStringLiteral(""), QStringLiteral("")), dat + "interfaz/menu/fondo.jpg");
    ok &= save(sending(), dat + "interfaz/envio/fondo.jpg");
    ok &= save(registration(), dat + "interfaz/registro/fondo.jpg");
    ok &= save(mask(kArea), dat + "interfaz/menu/mascara.png");
    const QList<QPair<Look, QString>> looks = {{Look::Normal, QString()},
                                               {Look::Roll, QStringLiteral("_roll")},
                                               {Look::Pressed, QStringLiteral("_pres")},
                                               {Look::Disabled, QStringLiteral("_des")}};
    for (const auto& [look, suffix] : looks) {
        // Light buttons are shared: the same picture is saved for the sending screen and the
        // registration screen.
        const QImage big = button(QSize(200, 48), look, false);
        ok &= save(big, dat + "interfaz/envio/boton" + suffix + ".png");
        ok &= save(big, dat + "interfaz/registro/boton" + suffix + ".png");
        // The skip button shows no caption of its own: its label is in its pictures.
        ok &= save(labelled(button(QSize(110, 36), look, true), QStringLiteral("Saltar  ›")),
                   dat + "interfaz/entrada/saltar" + suffix + ".png");
    }
    return ok ? 0 : 1;
}
