/*
 * Decides what a file is by checking its content against the kind its suffix names. The suffix
 * picks a candidate kind from one of two tables, one for files a movie reads and one for
 * documents. agrees() then runs that kind's test (leading signatures, MIME sniffing, XML or JSON
 * parsing, text checks), and a mismatch yields None. Settings-file text is refused as a page,
 * script, style or plain data file, so an INI cannot pass as one of them.
 */
#include "core/ContentType.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <pugixml.hpp>

namespace {

QString suffixOf(const QString& fileName)
{
    return QFileInfo(fileName).suffix().toLower();
}

// Text: no NUL and no control characters but blanks and line breaks.
bool isText(const QByteArray& bytes)
{
    // Bytes 0x80 and above pass, so UTF-8 and Latin-1 text count; tab, newline, carriage return
    // and form feed are the only control bytes allowed, and 0x7f never.
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f')
            return false;
        if (byte == 0x7f)
            return false;
    }
    return true;
}

bool startsWith(const QByteArray& bytes, std::initializer_list<const char*> magics)
{
    for (const char* magic : magics) {
        if (bytes.startsWith(magic))
            return true;
    }
    return false;
}

QString mimeOfContent(const QByteArray& head)
{
    // Built once and shared by every call; it sniffs by the bytes alone, never by a name.
    static const QMimeDatabase db;
    return db.mimeTypeForData(head).name();
}

bool isPicture(const QByteArray& head)
{
    const QString mime = mimeOfContent(head);
    // SVG is XML text and is checked as data, so it does not pass as a picture here.
    return mime.startsWith(QLatin1String("image/")) && mime != QLatin1String("image/svg+xml");
}

bool isMedia(const QByteArray& head)
{
    // Empty content, or a first 512 bytes that read as text, is never media, so a text file
    // renamed to a sound suffix fails before sniffing.
    if (head.isEmpty() || isText(head.left(512)))
        return false;
    const QString mime = mimeOfContent(head);
    // Some sound formats carry no magic number: unknown binary data plays or not.
    static const QStringList containers = {
        QStringLiteral("application/ogg"), QStringLiteral("application/vnd.ms-asf"),
        QStringLiteral("application/x-matroska"), QStringLiteral("application/octet-stream")};
    return mime.startsWith(QLatin1String("audio/")) || mime.startsWith(QLatin1String("video/")) ||
           containers.contains(mime);
}

bool isFont(const QByteArray& head)
{
    return startsWith(head, {"wOFF", "wOF2", "OTTO", "true", "ttcf"}) ||
           head.startsWith(QByteArray("\x00\x01\x00\x00", 4));
}

bool isPdf(const QByteArray& head)
{
    // The marker may sit anywhere in the first 1024 bytes, not only at the very start.
    return head.left(1024).contains("%PDF-");
}

bool isOffice(const QString& suffix, const QByteArray& head)
{
    if (suffix == QLatin1String("rtf"))
        return head.startsWith("{\\rtf");
    static const QStringList compound = {QStringLiteral("doc"), QStringLiteral("xls"),
                                         QStringLiteral("ppt"), QStringLiteral("pps")};
    // The old binary suffixes must start with the eight-byte signature given; every other suffix
    // that reaches here, docx to odp, must start as a zip archive.
    if (compound.contains(suffix))
        return head.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    return head.startsWith(QByteArray("PK\x03\x04", 4)); // the zipped ones
}

bool isWellFormedXml(const QByteArray& content, const char* root = nullptr)
{
    pugi::xml_document document;
    // A buffer that fails to parse is refused; with a root name given, the top element must carry
    // it in any letter case, so <SVG> passes for svg.
    if (!document.load_buffer(content.constData(), static_cast<size_t>(content.size())))
        return false;
    const pugi::xml_node top = document.document_element();
    return top && (!root || QByteArray(top.name()).compare(root, Qt::CaseInsensitive) == 0);
}

bool isJson(const QByteArray& content)
{
    QJsonParseError error{};
    QJsonDocument::fromJson(content, &error);
    return error.error == QJsonParseError::NoError;
}

// A line that opens a section of a settings file.
const QRegularExpression& sectionLine()
{
    // A bracketed name of 1 to 80 characters with no bracket or '=' inside, alone on its line
    // apart from blanks: "[General]" matches, "[a=b]" does not.
    static const QRegularExpression line(QStringLiteral("^\\s*\\[[^\\]\\[=]{1,80}\\]\\s*$"));
    return line;
}

// Text a movie loads as variables (LoadVars, loadVariables) or reads: never a
// line of a settings file's sections.
bool isPlainData(const QByteArray& content)
{
    // looksLikeIni reads only the first kHeadBytes and needs a key after the section, so the line
    // scan then refuses a section line anywhere in the whole file.
    if (!isText(content) || ContentType::looksLikeIni(content))
        return false;
    for (const QByteArray& line : content.split('\n')) {
        if (sectionLine().match(QString::fromLatin1(line)).hasMatch())
            return false;
    }
    return true;
}

const QHash<QString, ContentKind>& movieKinds()
{
    // Filled once on first use; no suffix is listed under two kinds.
    static const QHash<QString, ContentKind> kinds = [] {
        QHash<QString, ContentKind> k;
        const auto add = [&k](ContentKind kind, std::initializer_list<const char*> suffixes) {
            for (const char* suffix : suffixes)
                k.insert(QString::fromLatin1(suffix), kind);
        };
        add(ContentKind::Page, {"html", "htm", "xhtml"});
        add(ContentKind::Script, {"js", "mjs"});
        add(ContentKind::Style, {"css"});
        add(ContentKind::Data, {"xml", "json", "txt", "csv", "vtt", "svg"});
        add(ContentKind::Picture,
            {"png", "jpg", "jpeg", "gif", "bmp", "webp", "ico", "avif", "tif", "tiff"});
        add(ContentKind::Media, {"mp3", "wav", "ogg", "oga", "opus", "m4a", "aac", "flac", "weba",
                                 "mp4", "m4v", "webm", "ogv", "mov", "avi", "wmv", "mpg", "mpeg"});
        add(ContentKind::Font, {"ttf", "otf", "woff", "woff2"});
        add(ContentKind::Flash, {"swf"});
        add(ContentKind::WebAssembly, {"wasm"});
        return k;
    }();
    return kinds;
}

bool dataAgrees(const QString& suffix, const QByteArray& content)
{
    // Larger data is refused outright; bytesNeeded asks for one byte more than the limit, so an
    // oversized file shows up here.
    if (content.size() > ContentType::kLargestData)
        return false;
    if (suffix == QLatin1String("svg"))
        return isWellFormedXml(content, "svg");
    if (suffix == QLatin1String("xml"))
        return isWellFormedXml(content);
    if (suffix == QLatin1String("json"))
        return isJson(content);
    // txt, csv and vtt fall through to the plain-data test.
    return isPlainData(content);
}

bool agrees(ContentKind kind, const QString& suffix, const QByteArray& content)
{
    switch (kind) {
    case ContentKind::Page:
    case ContentKind::Script:
    case ContentKind::Style:
        return isText(content) && !ContentType::looksLikeIni(content);
    case ContentKind::Data:
        return dataAgrees(suffix, content);
    case ContentKind::Picture:
        return isPicture(content);
    case ContentKind::Media:
        return isMedia(content);
    case ContentKind::Font:
        return isFont(content);
    case ContentKind::Flash:
        return startsWith(content, {"FWS", "CWS", "ZWS"});
    case ContentKind::WebAssembly:
        return content.startsWith(QByteArray("\0asm", 4));
    case ContentKind::Pdf:
        return isPdf(content);
    case ContentKind::Office:
        return isOffice(suffix, content);
    // None, from an unknown suffix, never agrees.
    case ContentKind::None:
        break;
    }
    return false;
}

} // namespace

qint64 ContentType::bytesNeeded(const QString& fileName)
{
    // Example: "a.json" asks for 8 MiB plus one byte; "a.png" and unknown suffixes, whose lookup
    // gives None, ask for 64 KiB.
    return movieKinds().value(suffixOf(fileName)) == ContentKind::Data ? kLargestData + 1
                                                                       : kHeadBytes;
}

ContentKind ContentType::forMovie(const QString& fileName, const QByteArray& content)
{
    const QString suffix = suffixOf(fileName);
    const ContentKind kind = movieKinds().value(suffix, ContentKind::None);
    return agrees(kind, suffix, content) ? kind : ContentKind::None;
}

ContentKind ContentType::forDocument(const QString& fileName, const QByteArray& content)
{
    static const QHash<QString, ContentKind> kinds = [] {
        QHash<QString, ContentKind> k;
        for (const char* suffix : {"pdf"})
            k.insert(QString::fromLatin1(suffix), ContentKind::Pdf);
        for (const char* suffix : {"htm", "html"})
            k.insert(QString::fromLatin1(suffix), ContentKind::Page);
        for (const char* suffix : {"jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff", "webp"})
            k.insert(QString::fromLatin1(suffix), ContentKind::Picture);
        for (const char* suffix : {"mp4", "m4v", "webm", "avi", "wmv", "mpg", "mpeg", "mov", "mkv",
                                   "ogv", "mp3", "wav", "ogg", "oga", "wma", "m4a", "aac", "flac"})
            k.insert(QString::fromLatin1(suffix), ContentKind::Media);
        for (const char* suffix : {"doc", "docx", "xls", "xlsx", "ppt", "pptx", "pps", "ppsx",
                                   "odt", "ods", "odp", "rtf"})
            k.insert(QString::fromLatin1(suffix), ContentKind::Office);
        return k;
    }();
    const QString suffix = suffixOf(fileName);
    const ContentKind kind = kinds.value(suffix, ContentKind::None);
    // Only the head is tested, so every document kind is judged by its first 64 KiB whatever
    // length the caller passes.
    return agrees(kind, suffix, content.left(kHeadBytes)) ? kind : ContentKind::None;
}

bool ContentType::looksLikeIni(const QByteArray& text)
{
    // The first lines that say something: a section, then a key and its value.
    static const QRegularExpression keyLine(QStringLiteral("^\\s*[^=\\[\\s][^=]*=.*$"));
    int seen = 0;
    bool section = false;
    // Blank lines and lines starting with ';' or '#' are skipped; the first remaining line must be
    // a section, and the second decides.
    for (const QByteArray& raw : text.left(kHeadBytes).split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (seen++ == 0) {
            section = sectionLine().match(line).hasMatch();
            if (!section)
                return false;
            continue;
        }
        // Example: "[Main]" then "Title=Demo" is INI; a section followed by free text, or a
        // section alone, is not.
        return keyLine.match(line).hasMatch();
    }
    return false;
}
