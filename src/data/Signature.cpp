/*
 * Turns signature pictures into stored JPEG bytes and back. EncodeSignature writes a colour
 * baseline JPEG into a byte array. DecodeSignature finds the first start-of-image marker with
 * FindJpegStart and decodes from that point. It turns each failure into a CorvanaError that
 * carries one of the JPEG library's numbers. ReadSignature puts the null-or-empty column check in
 * front of DecodeSignature.
 */
#include "data/Signature.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace {

// The JPEG library's numbers for the failures a stored signature can show.
constexpr int kJpegInputEmpty = 42;
constexpr int kJpegNoStartOfImage = 53;
constexpr int kJpegPrematureEnd = 120;

// Every decode failure goes through here, so callers always get the same CorvanaError text format.
[[noreturn]] void throwJpegError(int code)
{
    throw CorvanaError(QStringLiteral("JPEG error #%1").arg(code));
}

} // namespace

// Scans one byte at a time for FF followed by D8. When FF is followed by another FF, it steps back
// one byte so that the second FF can start the pair: for FF FF D8 the result is 1. The loop runs
// only while two unread bytes remain, so a single FF at the very end is never tested.
qint64 FindJpegStart(QIODevice& stream)
{
    qint64 result = -1;
    stream.seek(0);
    const qint64 size = stream.size();
    char byte = 0;
    while (result == -1 && stream.pos() + 1 < size) {
        if (!stream.getChar(&byte))
            break;
        if (static_cast<unsigned char>(byte) != 0xFF)
            continue;
        if (!stream.getChar(&byte))
            break;
        if (static_cast<unsigned char>(byte) == 0xD8)
            result = stream.pos() - 2;
        else if (static_cast<unsigned char>(byte) == 0xFF)
            stream.seek(stream.pos() - 1);
    }
    return result;
}

QByteArray EncodeSignature(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(false);
    // A grey or indexed picture would be written as greyscale.
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB32)))
        throw CorvanaError(
            QStringLiteral("No se ha podido guardar la firma: %1").arg(writer.errorString()));
    return bytes;
}

QImage DecodeSignature(const QByteArray& stored)
{
    QBuffer buffer;
    buffer.setData(stored);
    buffer.open(QIODevice::ReadOnly);
    const qint64 start = FindJpegStart(buffer);
    // Without a marker the decoder starts at the beginning and finds no picture.
    const QByteArray data = stored.mid(start < 0 ? 0 : start);
    // Only an empty stored array reaches this, because a found marker leaves at least two bytes
    // from start onwards.
    if (data.isEmpty())
        throwJpegError(kJpegInputEmpty);
    if (start < 0)
        throwJpegError(kJpegNoStartOfImage);
    QBuffer jpeg;
    jpeg.setData(data);
    jpeg.open(QIODevice::ReadOnly);
    QImageReader reader(&jpeg, "jpeg");
    QImage picture = reader.read();
    // The reader's own error text goes only to the log; the thrown error carries the premature-end
    // number.
    if (picture.isNull()) {
        qCWarning(lcData) << "signature not decoded:" << reader.errorString();
        throwJpegError(kJpegPrematureEnd);
    }
    return picture;
}

std::optional<QImage> ReadSignature(const QVariant& column)
{
    if (column.isNull())
        return std::nullopt;
    const QByteArray stored = column.toByteArray();
    if (stored.isEmpty())
        return std::nullopt;
    return DecodeSignature(stored);
}
