/*
 * Detects whether bytes are UTF-8 or Windows-1252 and converts between those encodings and
 * QString. Detection trusts only a BOM or a UTF-8 decode without errors. decode and readFile turn
 * bytes into text, dropping a BOM, and report an XML declaration separately. Encoding to
 * Windows-1252 uses the same 32-entry table in reverse and writes '?' for characters it lacks;
 * fitsWindows1252 tells beforehand whether that would happen.
 */
#include "core/TextCodec.h"

#include "core/CorvanaError.h"
#include "core/PathResolver.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; the five bytes it
// leaves undefined map to the same code points, as Windows itself does.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code points below 0x80 and from 0xA0 to 0xFF are their own byte. Others are found in the table
// and give 0x80 plus their index, so index 5 gives byte 0x85; a code point in neither range gives
// nothing.
std::optional<char> windows1252Byte(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    const auto* at = std::find(kHighTable.begin(), kHighTable.end(), u);
    if (at == kHighTable.end())
        return std::nullopt;
    return static_cast<char>(0x80 + (at - kHighTable.begin()));
}

bool isValidUtf8(const QByteArray& bytes)
{
    // Stateless keeps no partial sequence waiting for more input, so a sequence cut off at the end
    // counts as an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder.decode(bytes);
    Q_UNUSED(ignored);
    return !decoder.hasError();
}

} // namespace

bool TextCodec::declaresUtf8(const QByteArray& bytes)
{
    // Only a declaration at byte 0 counts, so a BOM before "<?xml" gives false.
    if (!bytes.startsWith("<?xml"))
        return false;
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return false;
    static const QRegularExpression encodingRe(
        QStringLiteral("encoding\\s*=\\s*[\"']\\s*utf-?8\\s*[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    // Only the bytes before "?>" are searched. Latin-1 turns any byte into a character, and the
    // pattern accepts "utf8" or "UTF-8" in either kind of quotes.
    return encodingRe.match(QString::fromLatin1(bytes.left(end))).hasMatch();
}

// A declaration alone decides nothing: files written on Windows often say
// UTF-8 and hold Windows-1252 bytes.
TextEncoding TextCodec::detect(const QByteArray& bytes)
{
    // Empty and pure-ASCII input decode as valid UTF-8, so both come out as Utf8.
    if (bytes.startsWith(kUtf8Bom) || isValidUtf8(bytes))
        return TextEncoding::Utf8;
    return TextEncoding::Windows1252;
}

TextCodec::Decoded TextCodec::decode(const QByteArray& bytes)
{
    Decoded result;
    result.declaresUtf8 = declaresUtf8(bytes);
    result.hasBom = bytes.startsWith(kUtf8Bom);
    result.encoding = detect(bytes);
    if (result.encoding == TextEncoding::Utf8) {
        const QByteArray body = result.hasBom ? bytes.mid(kUtf8Bom.size()) : bytes;
        result.text = QString::fromUtf8(body);
    } else {
        result.text = decodeWindows1252(bytes);
    }
    return result;
}

QString TextCodec::decodeWindows1252(const QByteArray& bytes)
{
    // Each byte maps to exactly one UTF-16 unit, so the text is sized to the byte count and filled
    // in place.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(kHighTable[b - 0x80]) : QChar(b);
    }
    return text;
}

bool TextCodec::fitsWindows1252(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar ch) { return windows1252Byte(ch.unicode()).has_value(); });
}

QByteArray TextCodec::encode(const QString& text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text)
        bytes.append(windows1252Byte(ch.unicode()).value_or('?'));
    return bytes;
}

TextCodec::Decoded TextCodec::readFile(const QString& name)
{
    QFile file(PathResolver::resolve(name));
    // The message names the file as given, not as resolved.
    if (!file.open(QIODevice::ReadOnly))
        throw CorvanaError(QStringLiteral("No se ha podido leer el archivo «%1».").arg(name));
    return decode(file.readAll());
}
