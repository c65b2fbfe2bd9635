/*
 * Computes a file's SHA-256 by feeding 64 KiB blocks (1 << 16 bytes) to QCryptographicHash and
 * returns it as lowercase hex. isSha256Hex accepts only that form: exactly 64 characters, each 0-9
 * or a-f.
 */
#include "fleet/FileHash.h"

#include "core/CorvanaError.h"

#include <QCryptographicHash>
#include <QFile>

QByteArray FileHash::sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CorvanaError(QStringLiteral("No se puede leer el archivo «%1».").arg(path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            throw CorvanaError(QStringLiteral("No se puede leer el archivo «%1».").arg(path));
        // A read of zero bytes is end of file, so an empty file gives the digest of no bytes.
        if (read == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), read));
    }
    return hash.result().toHex();
}

bool FileHash::isSha256Hex(const QByteArray& text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}
