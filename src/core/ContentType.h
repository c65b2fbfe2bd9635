#pragma once

#include <QByteArray>
#include <QString>

// What a file of the presentation is, by its content where the name could
// lie: a movie reads and a visitor opens only the kinds it needs.
enum class ContentKind
{
    None, // not a kind that is served or opened
    Page,
    Script,
    Style,
    Data, // what a movie loads: XML, JSON, plain text variables
    Picture,
    Media, // sound and video
    Font,
    Flash,
    WebAssembly,
    Pdf,
    Office
};

class ContentType final
{
public:
    // How much of a file the decision needs: the start of most kinds, the
    // whole of a data file (more than kLargestData is refused).
    static constexpr qint64 kHeadBytes = 64 * 1024;
    static constexpr qint64 kLargestData = 8 * 1024 * 1024;
    static qint64 bytesNeeded(const QString& fileName);

    // A file a movie may read: the kind its name promises, when the content
    // agrees with it; None otherwise. content is what bytesNeeded asks for.
    static ContentKind forMovie(const QString& fileName, const QByteArray& content);
    // A document a movie or a visitor may have opened (PDF, pictures, sound,
    // video, office documents, pages), likewise.
    static ContentKind forDocument(const QString& fileName, const QByteArray& content);

    // Text a settings file would hold: "[SECTION]" lines with "key=value".
    static bool looksLikeIni(const QByteArray& text);
};
