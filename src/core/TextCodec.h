#pragma once

#include <QByteArray>
#include <QString>

enum class TextEncoding
{
    Utf8,
    Windows1252
};

// Decodes and encodes the presentation's text files. Existing presentations
// were written in Windows-1252; newer ones may be UTF-8.
class TextCodec final
{
public:
    struct Decoded
    {
        QString text;
        TextEncoding encoding = TextEncoding::Utf8;
        bool hasBom = false;
        bool declaresUtf8 = false;
    };

    // True when an XML declaration names UTF-8, whatever the bytes hold.
    static bool declaresUtf8(const QByteArray& bytes);

    static TextEncoding detect(const QByteArray& bytes);
    static Decoded decode(const QByteArray& bytes);
    static QString decodeWindows1252(const QByteArray& bytes);
    static bool fitsWindows1252(const QString& text);
    // Characters that Windows-1252 cannot hold become '?'.
    static QByteArray encode(const QString& text, TextEncoding encoding);

    // Reads a presentation text file through the path resolver. Throws
    // CorvanaError when the file cannot be read.
    static Decoded readFile(const QString& name);
};
