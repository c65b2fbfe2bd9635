/*
 * Creates, stores and uses an Ed25519 signing key pair through libsodium. generate writes both
 * keys as base64 lines into a folder and refuses to replace either file. readSecretKey and
 * publicKeyFromText turn that text back into raw keys of exactly libsodium's sizes. sign and
 * publicKeyOf throw on a secret key of the wrong length, while verify reports any malformed input
 * as false. Each function that calls into libsodium runs sodium_init first.
 */
#include "fleet/FleetKeys.h"

#include "core/CorvanaError.h"
#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

namespace {

void initSodium()
{
    if (sodium_init() < 0)
        throw CorvanaError(QStringLiteral("No se puede iniciar la biblioteca criptográfica."));
}

// Surrounding whitespace is trimmed, so the newline that generate appends is accepted. Any base64
// error gives an empty result, and so does a decoded length other than size. For example, a public
// key's text read where a secret key is expected decodes to the wrong length.
QByteArray fromBase64(const QByteArray& text, qsizetype size)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return {};
    return decoded.decoded;
}

// A secret file is first made by PrivateFiles::makeFile and then opened ExistingOnly, so its bytes
// go into that file. A public file is opened NewOnly, so the open fails if the file appeared after
// the exists check. A short write or a failed flush throws.
void writeNew(const QString& path, const QByteArray& bytes, bool secret)
{
    if (QFileInfo::exists(path))
        throw CorvanaError(
            QStringLiteral("Ya existe «%1»: no se sobrescribe una clave.").arg(path));
    if (secret && !PrivateFiles::makeFile(path))
        throw CorvanaError(QStringLiteral("No se puede crear «%1».").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly |
                   (secret ? QIODevice::ExistingOnly : QIODevice::NewOnly)) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw CorvanaError(QStringLiteral("No se puede escribir «%1».").arg(path));
}

} // namespace

const QString FleetKeys::kSecretFile = QStringLiteral("corvana-flota.clave");
const QString FleetKeys::kPublicFile = QStringLiteral("corvana-flota.pub");

QString FleetKeys::generate(const QString& folder)
{
    initSodium();
    if (!QFileInfo(folder).isDir())
        throw CorvanaError(QStringLiteral("No existe la carpeta «%1».").arg(folder));
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
    const QDir dir(folder);
    const QByteArray publicText = publicKey.toBase64();
    // The secret file is written first, so if it already exists the call throws before any public
    // file is made.
    writeNew(dir.filePath(kSecretFile), secretKey.toBase64() + '\n', true);
    writeNew(dir.filePath(kPublicFile), publicText + '\n', false);
    // Wipes the raw secret bytes once both files are written.
    sodium_memzero(secretKey.data(), static_cast<size_t>(secretKey.size()));
    return QString::fromLatin1(publicText);
}

QByteArray FleetKeys::readSecretKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CorvanaError(QStringLiteral("No se puede leer la clave «%1».").arg(path));
    // Reads at most 1024 bytes, well over the base64 line of a secret key, so a large file is not
    // pulled into memory. Text of any other decoded length yields empty and throws below.
    const QByteArray key = fromBase64(file.read(1024), crypto_sign_SECRETKEYBYTES);
    if (key.isEmpty())
        throw CorvanaError(
            QStringLiteral("«%1» no es una clave secreta de corvana-flota.").arg(path));
    return key;
}

QByteArray FleetKeys::publicKeyFromText(const QString& text)
{
    // toLatin1 turns characters outside Latin-1 into '?', which the strict base64 decoding
    // rejects, so such text gives an empty key.
    return fromBase64(text.toLatin1(), crypto_sign_PUBLICKEYBYTES);
}

QByteArray FleetKeys::sign(const QByteArray& message, const QByteArray& secretKey)
{
    initSodium();
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        throw CorvanaError(QStringLiteral("La clave secreta no es válida."));
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    // Detached: only the signature is produced and the message stays apart. The null argument
    // skips reporting the length, which is crypto_sign_BYTES.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

bool FleetKeys::verify(const QByteArray& message, const QByteArray& signature,
                       const QByteArray& publicKey)
{
    // Sizes are checked here instead of throwing, so a badly sized signature or key from outside
    // just fails verification.
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES ||
        publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.constData()),
               reinterpret_cast<const unsigned char*>(message.constData()),
               static_cast<unsigned long long>(message.size()),
               reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

QByteArray FleetKeys::publicKeyOf(const QByteArray& secretKey)
{
    initSodium();
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        throw CorvanaError(QStringLiteral("La clave secreta no es válida."));
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    // A libsodium Ed25519 secret key carries its public half, which this copies out.
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publicKey.data()),
                                 reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return publicKey;
}
