/*
 * Keeps an INI file as a list of lines, each holding its raw bytes and the section, key or value
 * parsed from them, so a write can change one line and save every other line byte for byte. The
 * constructor reads and parses the file once. Readers search m_lines for the first header and key
 * that match without regard to case. writeString edits or inserts a line and then save joins the
 * raw lines and replaces the file through QSaveFile. The encoding, BOM and ASCII flags found while
 * parsing decide how new text is encoded, and chooseEncoding may re-encode every raw line before a
 * write.
 */
#include "core/IniFile.h"

#include "core/CorvanaError.h"
#include "core/PathResolver.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// Lines end in CR LF (Windows), LF (Unix) or a lone CR (old Macintosh).
bool hasLineEnding(const QByteArray& raw)
{
    return raw.endsWith('\n') || raw.endsWith('\r');
}

// Chops a final LF and then a final CR, so CR LF, LF and a lone CR all come off: "key=1\r\n" gives
// "key=1".
QByteArray withoutLineEnding(const QByteArray& raw)
{
    QByteArray body = raw;
    if (body.endsWith('\n'))
        body.chop(1);
    if (body.endsWith('\r'))
        body.chop(1);
    return body;
}

// The cast to unsigned char makes bytes from 0x80 up count as non-ASCII, whatever the sign of
// char.
bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// A file that cannot be opened leaves m_lines empty with the defaults: UTF-8, no BOM, ASCII only.
IniFile::IniFile(QString fileName)
    : m_fileName(std::move(fileName))
{
    QFile file(PathResolver::resolve(m_fileName));
    if (file.open(QIODevice::ReadOnly))
        parse(file.readAll());
}

void IniFile::parse(const QByteArray& bytes)
{
    m_encoding = TextCodec::detect(bytes);
    // The BOM is looked for only at the start of the whole file, and m_ascii covers every byte.
    m_hasBom = bytes.startsWith(kUtf8Bom);
    m_ascii = isAscii(bytes);
    m_lines.clear();
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        if (end < bytes.size())
            end += bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
        m_lines.append(parseLine(bytes.mid(start, end - start)));
        start = end;
    }
}

IniFile::Line IniFile::parseLine(const QByteArray& raw) const
{
    Line line;
    line.raw = raw;
    QByteArray body = withoutLineEnding(raw);
    // The BOM stays in raw, so save does not add it twice, but it must be taken off here or the
    // first header would not start with '['.
    if (body.startsWith(kUtf8Bom))
        body.remove(0, kUtf8Bom.size());
    const QString text = m_encoding == TextEncoding::Utf8 ? QString::fromUtf8(body)
                                                          : TextCodec::decodeWindows1252(body);
    const QString trimmed = text.trimmed();
    // A line that starts with '[' is never a key line, even with an '=' in it; without a ']' it is
    // neither header nor key, and "[]" is a header named "".
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        if (close > 0) {
            line.isSection = true;
            line.section = trimmed.mid(1, close - 1).trimmed();
        }
        return line;
    }
    if (trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
        return line;
    // eq > 0 leaves a line that starts with '=' keyless; only the first '=' splits, so "a=b=c"
    // gives key "a" and value "b=c".
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    if (eq > 0) {
        line.isKey = true;
        line.key = trimmed.left(eq).trimmed();
        line.value = trimmed.mid(eq + 1).trimmed();
    }
    return line;
}

int IniFile::sectionIndex(const QString& section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].isSection && m_lines[i].section.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Returns the index of the next header, or m_lines.size() when the section runs to the end. Key
// lines before the first header belong to no section and are never found.
int IniFile::sectionEnd(int headerIndex) const
{
    int i = headerIndex + 1;
    while (i < m_lines.size() && !m_lines[i].isSection)
        ++i;
    return i;
}

int IniFile::keyIndex(int headerIndex, const QString& key) const
{
    const int end = sectionEnd(headerIndex);
    for (int i = headerIndex + 1; i < end; ++i) {
        if (m_lines[i].isKey && m_lines[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::sectionExists(const QString& section) const
{
    return sectionIndex(section) >= 0;
}

// Keys come in file order, and duplicates are listed as many times as they appear.
QStringList IniFile::readSection(const QString& section) const
{
    QStringList keys;
    const int header = sectionIndex(section);
    if (header < 0)
        return keys;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        if (m_lines[i].isKey)
            keys.append(m_lines[i].key);
    }
    return keys;
}

// Rebuilds each pair from the trimmed key and value, so "Nombre = Ana" comes back as "Nombre=Ana".
QStringList IniFile::readSectionValues(const QString& section) const
{
    QStringList lines;
    const int header = sectionIndex(section);
    if (header < 0)
        return lines;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        if (m_lines[i].isKey)
            lines.append(m_lines[i].key + QLatin1Char('=') + m_lines[i].value);
    }
    return lines;
}

// A missing section and a missing key both give defaultValue; a key that is present with an empty
// value gives an empty string.
QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const int header = sectionIndex(section);
    const int index = header < 0 ? -1 : keyIndex(header, key);
    return index < 0 ? defaultValue : m_lines[index].value;
}

// Takes the ending of the first line that has one, so "a\r\nb\n" gives CR LF. An empty file, or a
// single line without an ending, falls back to CR LF.
QByteArray IniFile::lineEnding() const
{
    for (const Line& line : m_lines) {
        if (hasLineEnding(line.raw))
            return line.raw.mid(withoutLineEnding(line.raw).size());
    }
    return QByteArrayLiteral("\r\n");
}

// A Windows-1252 file, or one that holds no letter beyond ASCII yet, stays
// (or becomes) Windows-1252 while what is written fits; otherwise the whole
// file turns into UTF-8 with a BOM, so no letter becomes "?" and every
// reader knows the encoding.
void IniFile::chooseEncoding(const QString& written)
{
    // A file counts as UTF-8 already when it has a BOM or has non-ASCII bytes that decoded as
    // UTF-8. An ASCII-only file without a BOM stays open to either encoding, since its bytes read
    // the same in both.
    const bool plainUtf8 = m_encoding == TextEncoding::Utf8 && (m_hasBom || !m_ascii);
    if (plainUtf8)
        return;
    if (TextCodec::fitsWindows1252(written)) {
        m_encoding = TextEncoding::Windows1252;
        return;
    }
    // An ASCII-only file detected as UTF-8 needs no conversion here, because its bytes are valid
    // UTF-8 as they stand.
    if (m_encoding == TextEncoding::Windows1252) {
        for (Line& line : m_lines)
            line.raw = TextCodec::decodeWindows1252(line.raw).toUtf8();
    }
    m_encoding = TextEncoding::Utf8;
    m_hasBom = true;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // The encoding is settled before anything is encoded, so the re-encoded old lines and the new
    // bytes agree.
    chooseEncoding(section + key + value);
    const QByteArray eol = lineEnding();
    const QByteArray encodedValue = TextCodec::encode(value, m_encoding);
    const int header = sectionIndex(section);
    const int index = header < 0 ? -1 : keyIndex(header, key);

    if (index >= 0) {
        // Keep the key as written, the '=' and the blanks after it.
        Line& line = m_lines[index];
        const QByteArray body = withoutLineEnding(line.raw);
        const QByteArray ending = line.raw.mid(body.size());
        // The key contains no '=', so the first '=' in the raw bytes is the separator. For example
        // "  Nombre =  Ana\r\n" becomes "  Nombre =  Luis\r\n"; anything that followed the old
        // value is dropped.
        qsizetype valueStart = body.indexOf('=') + 1;
        while (valueStart < body.size() && (body[valueStart] == ' ' || body[valueStart] == '\t'))
            ++valueStart;
        line.raw = body.left(valueStart) + encodedValue + ending;
        // Only value is updated; the key keeps its original spelling from parsing.
        line.value = value;
    } else {
        const QByteArray newLine = TextCodec::encode(key, m_encoding) + '=' + encodedValue + eol;
        if (header < 0) {
            // A last line without an ending gets one first, so the new header starts on a line of
            // its own.
            if (!m_lines.isEmpty() && !hasLineEnding(m_lines.last().raw))
                m_lines.last().raw += eol;
            // The new lines go through parseLine so that later lookups see isSection and isKey
            // set.
            m_lines.append(parseLine('[' + TextCodec::encode(section, m_encoding) + ']' + eol));
            m_lines.append(parseLine(newLine));
        } else {
            // After the section's last non-blank line, before any blank lines.
            int insertAt = sectionEnd(header);
            // With the header at 3, "a=1" at 4, a blank line at 5 and the next header at 6,
            // insertAt goes from 6 to 5, so the key lands before the blank. The loop never moves
            // back past the header's own line.
            while (insertAt - 1 > header &&
                   withoutLineEnding(m_lines[insertAt - 1].raw).trimmed().isEmpty())
                --insertAt;
            // insertAt - 1 may be the header itself, when it is the file's last line and has no
            // line ending.
            if (!hasLineEnding(m_lines[insertAt - 1].raw))
                m_lines[insertAt - 1].raw += eol;
            m_lines.insert(insertAt, parseLine(newLine));
        }
    }
    // Every writeString rewrites the whole file at once.
    save();
}

void IniFile::save() const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file whole.
    QSaveFile file(PathResolver::resolve(m_fileName));
    QByteArray bytes;
    for (const Line& line : m_lines)
        bytes += line.raw;
    // This adds the BOM when chooseEncoding turned the file to UTF-8; a first raw line that
    // already starts with it is not given a second one.
    if (m_hasBom && !bytes.startsWith(kUtf8Bom))
        bytes.prepend(kUtf8Bom);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw CorvanaError(
            QStringLiteral("No se ha podido escribir el archivo «%1».").arg(m_fileName));
}
