#pragma once

#include <QByteArray>
#include <QImage>
#include <QVariant>

#include <optional>

class QIODevice;

// Position of the first byte pair FF D8 (a JPEG start-of-image marker) from
// the start of the stream, or -1. Reads from the beginning and leaves the
// stream's position behind the bytes it looked at.
qint64 FindJpegStart(QIODevice& stream);

// The signature picture as a stored JPEG file: quality 90, colour, baseline.
QByteArray EncodeSignature(const QImage& picture);

// Decodes a stored signature from its first FF D8 on. Throws CorvanaError
// ("JPEG error #n") when no picture can be decoded.
QImage DecodeSignature(const QByteArray& stored);

// The picture of a "Firma" column: nothing for a null or empty column (no
// signature was stored), else decoded.
std::optional<QImage> ReadSignature(const QVariant& column);
