#pragma once

#include <QByteArray>
#include <QString>

// The company's Ed25519 key pair (libsodium): the secret key signs a
// manifest's JSON text, the public key ("[FLOTA] ClavePublica") checks it.
// Keys are written and read as base64 text.
class FleetKeys final
{
public:
    static const QString kSecretFile; // "corvana-flota.clave"
    static const QString kPublicFile; // "corvana-flota.pub"

    // Makes a new pair in folder: the secret file its owner's alone from its
    // creation, neither file overwritten. Returns the public key's text.
    // Throws CorvanaError.
    static QString generate(const QString& folder);
    // The secret key of a file that generate() wrote; throws CorvanaError.
    static QByteArray readSecretKey(const QString& path);
    // The public key of its text; empty when the text is not one.
    static QByteArray publicKeyFromText(const QString& text);

    // The detached signature of message by secretKey.
    static QByteArray sign(const QByteArray& message, const QByteArray& secretKey);
    // Whether signature is publicKey's over message; false for anything malformed.
    static bool verify(const QByteArray& message, const QByteArray& signature,
                       const QByteArray& publicKey);
    // The public half of a secret key.
    static QByteArray publicKeyOf(const QByteArray& secretKey);
};
