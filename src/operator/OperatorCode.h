#pragma once

#include <QString>

// The operator's code as CONF.INI keeps it: [GENERAL] CodigoOperador holds
// an Argon2id hash with its own salt and cost (libsodium's crypto_pwhash_str),
// never the code, so that a copy of the file does not give the code away.
class OperatorCode final
{
public:
    static const QString kSection;
    static const QString kKey;
    // Shorter codes are refused: the hash of a short code is soon guessed.
    static constexpr int kMinimumLength = 6;

    // The hash to store for a code. Throws CorvanaError (Spanish text) when
    // the code is too short or the hash cannot be made.
    static QString hash(const QString& code);
    // Whether the code is the one whose hash is stored; false for anything
    // stored that is not such a hash.
    static bool verify(const QString& stored, const QString& code);
    // Whether the stored text is a hash that verify can check.
    static bool isHash(const QString& stored);

    // The stored value in a CONF.INI; empty when none is set.
    static QString read(const QString& confFile);
    // Stores a hash in a CONF.INI, the rest of the file as it was. Throws
    // CorvanaError when it cannot be written.
    static void write(const QString& confFile, const QString& hash);
};
