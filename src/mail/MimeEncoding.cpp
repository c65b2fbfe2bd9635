/*
 * Implements the character-level encodings of mail. quotedPrintable and base64Lines encode bodies.
 * headerText, phrase and mailbox make header values, choosing plain text or quoted strings for
 * printable ASCII and RFC 2047 base64 encoded words otherwise. singleLine and cleanAddress come
 * first on those paths, removing the characters that could break a header. Encoded words are cut
 * from UTF-8 chunks that never split a character, and the first word is shortened to fit next to
 * the header name.
 */
#include "mail/MimeEncoding.h"

#include <QList>

namespace {

constexpr qsizetype MaxQuotedPrintableLine = 76;
// 45 bytes make 60 base64 characters, and with "=?UTF-8?B?" and "?=" a word is 72 characters,
// within the 75 allowed.
constexpr qsizetype MaxEncodedWordPayload = 45; // bytes: 60 base64 characters
const char Hex[] = "0123456789ABCDEF";

void appendEscaped(QByteArray& out, uchar c)
{
    out.append('=');
    // The hex digits are upper case, so "=" (0x3D) becomes "=3D".
    out.append(Hex[c >> 4]);
    out.append(Hex[c & 0x0F]);
}

QByteArray quotedPrintableLine(const QByteArray& line)
{
    QByteArray out;
    qsizetype lineLength = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const uchar c = static_cast<uchar>(line.at(i));
        const bool last = i == line.size() - 1;
        QByteArray piece;
        // "=" is always escaped. A space or tab is escaped only when it ends the line, because
        // trailing blanks may be stripped in transit.
        const bool literal =
            (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
        // A leading dot is escaped too, so that no relay mistakes it for the end of data.
        if (literal && !(c == '.' && lineLength == 0))
            piece.append(static_cast<char>(c));
        else
            appendEscaped(piece, c);
        // Keep room for the soft break's "=" unless this piece ends the line.
        const qsizetype limit = last ? MaxQuotedPrintableLine : MaxQuotedPrintableLine - 1;
        // An escape of three characters is never split across a soft break. For example, a line of
        // 80 "a" gives 75 "a", then "=" and CRLF, then 5 "a".
        if (lineLength + piece.size() > limit) {
            out.append("=\r\n");
            lineLength = 0;
            // After a soft break the piece starts a line, so a literal dot there also has to be
            // escaped.
            if (piece == ".")
                piece = "=2E";
        }
        out.append(piece);
        lineLength += piece.size();
    }
    out.append("\r\n");
    return out;
}

bool isAtext(QChar c)
{
    static const QByteArray specials = "!#$%&'*+-/=?^_`{|}~";
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           specials.contains(static_cast<char>(c.unicode()));
}

// Splits UTF-8 text into pieces of at most maxBytes without cutting a character.
QList<QByteArray> utf8Chunks(const QString& text, qsizetype maxBytes)
{
    QList<QByteArray> chunks;
    QByteArray current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype n = 1;
        // A surrogate pair is encoded together, so a four-byte character stays in one chunk. For
        // example, "ñññ" with a maximum of 4 gives "ññ" and "ñ".
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            n = 2;
        const QByteArray bytes = text.mid(i, n).toUtf8();
        i += n - 1;
        if (!current.isEmpty() && current.size() + bytes.size() > maxBytes) {
            chunks.append(current);
            current.clear();
        }
        current.append(bytes);
    }
    if (!current.isEmpty())
        chunks.append(current);
    return chunks;
}

// Encoded words of at most 75 characters, each on its own line but the first,
// which already holds firstLineUsed characters.
QByteArray encodedWords(const QString& text, qsizetype firstLineUsed)
{
    QByteArray out;
    QList<QByteArray> chunks;
    // The first word is shorter when the header's name leaves less room.
    const qsizetype firstRoom = (76 - firstLineUsed - 12) / 4 * 3;
    // With no header name, 48 bytes of room is more than 45, so every word uses 45 bytes. When the
    // room is under 6 bytes, the first word also takes the full 45.
    if (firstRoom < MaxEncodedWordPayload && firstRoom >= 6) {
        chunks = utf8Chunks(text, firstRoom);
        if (chunks.size() > 1) {
            // The first chunk ends on a character boundary, so the remaining bytes decode intact
            // and can be chunked again at 45.
            const QString rest = QString::fromUtf8(text.toUtf8().mid(chunks.first().size()));
            chunks = QList<QByteArray>{chunks.first()} + utf8Chunks(rest, MaxEncodedWordPayload);
        }
    } else {
        chunks = utf8Chunks(text, MaxEncodedWordPayload);
    }
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        if (i > 0)
            out.append("\r\n ");
        out.append("=?UTF-8?B?" + chunks.at(i).toBase64() + "?=");
    }
    return out;
}

} // namespace

QByteArray MimeEncoding::quotedPrintable(const QByteArray& text)
{
    QByteArray out;
    const QList<QByteArray> lines = text.split('\n');
    // A trailing LF does not add an empty final line, and text without one still gets CRLF after
    // its last line.
    const qsizetype count = text.endsWith('\n') ? lines.size() - 1 : lines.size();
    for (qsizetype i = 0; i < count; ++i) {
        QByteArray line = lines.at(i);
        // Both CRLF and bare LF are accepted as line ends.
        if (line.endsWith('\r'))
            line.chop(1);
        out.append(quotedPrintableLine(line));
    }
    return out;
}

QByteArray MimeEncoding::base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // Each 76-character line adds 2 bytes of CRLF, which is about one per 38 characters. Empty
    // data gives empty output.
    out.reserve(encoded.size() + encoded.size() / 38 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        out.append(encoded.mid(i, 76));
        out.append("\r\n");
    }
    return out;
}

bool MimeEncoding::isPrintableAscii(const QString& text)
{
    // Empty text counts as printable, so empty headers and names take the plain path.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

QByteArray MimeEncoding::headerText(const QString& text, qsizetype firstLineUsed)
{
    const QString clean = singleLine(text);
    if (!isPrintableAscii(clean))
        return encodedWords(clean, firstLineUsed);
    // Fold long plain text at blanks.
    QByteArray out;
    qsizetype lineLength = firstLineUsed;
    const QList<QByteArray> words = clean.toLatin1().split(' ');
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray& word = words.at(i);
        if (i > 0) {
            // The fold goes before the space, so the continuation line starts with whitespace.
            // Runs of spaces never fold, and a word longer than the line stays whole.
            if (!word.isEmpty() && lineLength + 1 + word.size() > 78) {
                out.append("\r\n");
                lineLength = 0;
            }
            out.append(' ');
            ++lineLength;
        }
        out.append(word);
        lineLength += word.size();
    }
    return out;
}

QByteArray MimeEncoding::phrase(const QString& name)
{
    const QString clean = singleLine(name).trimmed();
    if (!isPrintableAscii(clean))
        return encodedWords(clean, 0);
    bool atoms = true;
    for (const QChar c : clean) {
        if (c != u' ' && !isAtext(c))
            atoms = false;
    }
    // Atoms separated by spaces pass as they are. A name such as "Lab, S.A." contains characters
    // outside atext and gets quoted.
    if (atoms)
        return clean.toLatin1();
    QByteArray quoted = "\"";
    for (const QChar c : clean) {
        if (c == u'"' || c == u'\\')
            quoted.append('\\');
        quoted.append(static_cast<char>(c.unicode()));
    }
    quoted.append('"');
    return quoted;
}

QByteArray MimeEncoding::mailbox(const MailAddress& mailbox)
{
    const QByteArray address = cleanAddress(mailbox.address).toUtf8();
    const QByteArray name = phrase(mailbox.name);
    // An empty or blank name yields the bare address.
    if (name.isEmpty())
        return address;
    return name + " <" + address + ">";
}

QString MimeEncoding::singleLine(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        // Tab, CR, LF and DEL all become spaces, and the length of the text is kept.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
    return out;
}

QString MimeEncoding::cleanAddress(const QString& address)
{
    QString out;
    for (const QChar c : address) {
        if (c.unicode() > 0x20 && c.unicode() != 0x7F && c != u'<' && c != u'>' && c != u',')
            out.append(c);
    }
    return out;
}
