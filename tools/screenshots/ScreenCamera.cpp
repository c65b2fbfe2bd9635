/*
 * Photographs the primary screen and saves it as a PNG in the folder. The image is scaled to Width
 * pixels wide as 24-bit RGB and encoded. When the PNG exceeds MaxBytes, it is re-encoded with
 * coarser colours before being saved atomically. Each saved path is appended to the list taken()
 * returns, and each failure is logged and reported as false rather than thrown.
 */
#include "ScreenCamera.h"

#include "TourLogging.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>

ScreenCamera::ScreenCamera(const QDir& folder)
    : m_folder(folder)
{}

bool ScreenCamera::shoot(const QString& name)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        qCWarning(lcTour) << "no screen to photograph";
        return false;
    }
    const QImage whole = screen->grabWindow(0).toImage();
    if (whole.isNull()) {
        qCWarning(lcTour) << "the screen could not be grabbed for" << name;
        return false;
    }
    QImage picture =
        whole.scaledToWidth(Width, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
    QByteArray png = encode(picture);
    // Busy screens lose their lowest colour bits, invisible at this size,
    // rather than weigh down the README.
    for (int bits = 6; png.size() > MaxBytes && bits >= 5; --bits) {
        // The loop tries 6 bits, then 5, and stops as soon as a PNG fits; a screen still over
        // MaxBytes at 5 bits is saved as it is.
        png = encode(posterized(picture, bits));
        qCInfo(lcTour) << name << "kept with" << bits << "bits per channel";
    }

    const QString fileName = m_folder.filePath(name + QStringLiteral(".png"));
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no half-written PNG.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        qCWarning(lcTour) << "could not write" << fileName << file.errorString();
        return false;
    }
    qCInfo(lcTour) << "saved" << fileName << png.size() << "bytes";
    m_taken.append(fileName);
    return true;
}

QByteArray ScreenCamera::encode(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0); // the strongest compression: PNG stays lossless
    writer.write(picture);
    return bytes;
}

QImage ScreenCamera::posterized(const QImage& picture, int bitsPerChannel)
{
    QImage result = picture;
    // For 6 bits the mask is 0xFF << 2 cut to a byte, 0xFC, so every channel value is rounded down
    // to a multiple of 4.
    const auto mask = uchar(0xFF << (8 - bitsPerChannel));
    for (int y = 0; y < result.height(); ++y) {
        uchar* line = result.scanLine(y);
        // RGB888 has three bytes per pixel, so width*3 covers the pixels of a line and leaves any
        // padding at its end untouched.
        for (int x = 0; x < result.width() * 3; ++x)
            line[x] &= mask;
    }
    return result;
}
