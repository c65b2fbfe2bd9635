/*
 * Turns an operator code into a libsodium Argon2id hash string, checks codes against one, and
 * reads and writes that string in CONF.INI under kSection and kKey. hash and verify each start
 * libsodium themselves, so no setup call must come first, and the stored text carries its own salt
 * and cost, so verify needs only that text and the code.
 */
#include "operator/OperatorCode.h"

#include "core/CorvanaError.h"
#include "core/IniFile.h"
#include "core/PathResolver.h"
#include "system/FileOwner.h"

#include <QByteArray>
#include <QFile>

#include <sodium.h>

const QString OperatorCode::kSection = QStringLiteral("GENERAL");
const QString OperatorCode::kKey = QStringLiteral("CodigoOperador");

namespace {

const QByteArray kPrefix = QByteArrayLiteral(crypto_pwhash_argon2id_STRPREFIX);

void startSodium()
{
    // sodium_init returns 0 the first time and 1 when it has already run, so calling it before
    // each use is harmless; only a negative result is a failure.
    if (sodium_init() < 0)
        throw CorvanaError(QStringLiteral("No se puede preparar la comprobación del código."));
}

} // namespace

QString OperatorCode::hash(const QString& code)
{
    // Counts UTF-16 units of the QString, not bytes: six accented letters pass, though their UTF-8
    // is twelve bytes.
    if (code.size() < kMinimumLength)
        throw CorvanaError(
            QStringLiteral("El código debe tener al menos %1 caracteres.").arg(kMinimumLength));
    startSodium();
    const QByteArray bytes = code.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The interactive cost: a code checked in a fraction of a second, each
    // guess as dear on another machine.
    if (crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw CorvanaError(QStringLiteral("No hay memoria para cifrar el código."));
    return QString::fromLatin1(out);
}

bool OperatorCode::isHash(const QString& stored)
{
    return stored.startsWith(QString::fromLatin1(kPrefix)) &&
           stored.size() < static_cast<qsizetype>(crypto_pwhash_STRBYTES);
}

bool OperatorCode::verify(const QString& stored, const QString& code)
{
    // An empty code is refused before any hashing, and so is stored text that isHash rejects, so
    // an empty or hand-edited value never matches.
    if (!isHash(stored) || code.isEmpty())
        return false;
    startSodium();
    const QByteArray hashed = stored.toLatin1();
    const QByteArray bytes = code.toUtf8();
    return crypto_pwhash_str_verify(hashed.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

QString OperatorCode::read(const QString& confFile)
{
    return IniFile(confFile).readString(kSection, kKey).trimmed();
}

void OperatorCode::write(const QString& confFile, const QString& hash)
{
    // The file is written anew (by root, as a rule): it keeps its owner and
    // group, so that the kiosk's users may still read it.
    const QByteArray path = QFile::encodeName(PathResolver::resolve(confFile));
    const std::optional<FileOwner> before = FileOwner::of(path);
    IniFile(confFile).writeString(kSection, kKey, hash);
    // The hash is already stored when restoring fails, so the error says so and the write is not
    // undone.
    if (before && !before->restoreOn(path))
        throw CorvanaError(QStringLiteral("Se ha guardado el código, pero «%1» no ha podido "
                                          "recuperar su propietario y su grupo.")
                               .arg(confFile));
}
