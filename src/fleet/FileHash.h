#pragma once

#include <QByteArray>
#include <QString>

// The SHA-256 of a file, read a block at a time (never the whole file in
// memory), as lowercase hex. Throws CorvanaError when it cannot be read.
class FileHash final
{
public:
    static QByteArray sha256(const QString& path);
    static bool isSha256Hex(const QByteArray& text);
};
