/*
 * String and number helpers for settings values: words split by delimiter sets, character
 * replacement, yes-words, colour byte swapping and integer and decimal parsing. Word positions are
 * 1-based and 0 means none; GetWord builds on WordStart, and StrToInt wraps ParseInteger to throw
 * CorvanaError.
 */
#include "core/GlimUtils.h"

#include "core/CorvanaError.h"

#include <QDir>
#include <QLocale>

QString AddBackslash(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QChar last = text.back();
    // A trailing drive colon counts as an ending, so "C:" stays as it is.
    if (last == QLatin1Char('\\') || last == QLatin1Char('/') || last == QLatin1Char(':'))
        return text;
    // The separator added is the platform's: '\' on Windows, '/' elsewhere.
    return text + QDir::separator();
}

QString AddBackslashShort(const QString& text)
{
    // Cut to 255 characters after the separator is added, so a long path may lose it again.
    return AddBackslash(text).left(255);
}

QString ReplaceChars(const QString& text, QStringView from, QStringView to)
{
    if (from.size() != to.size())
        return text;
    QString result = text;
    for (QChar& ch : result) {
        // A character listed twice in from maps by its first occurrence.
        const qsizetype at = from.indexOf(ch);
        if (at >= 0)
            ch = to[at];
    }
    return result;
}

int WordStart(int n, const QString& text, QStringView delimiters)
{
    const int length = static_cast<int>(text.size());
    int count = 0;
    int i = 0;
    // Example: n=2 in "  ab,cd" with delimiters " ," skips the blanks, counts "ab", skips the
    // comma and returns 6, the start of "cd"; n below 1 or beyond the last word gives 0.
    while (i < length && count != n) {
        while (i < length && delimiters.contains(text[i]))
            ++i;
        if (i < length) {
            ++count;
            if (count == n)
                return i + 1;
            while (i < length && !delimiters.contains(text[i]))
                ++i;
        }
    }
    return 0;
}

int CountWords(const QString& text, QStringView delimiters)
{
    // The scan stops one character before the end, so the last character is
    // never looked at.
    const int length = static_cast<int>(text.size()) - 1;
    int count = 0;
    int i = 0;
    while (i < length) {
        while (i < length && delimiters.contains(text[i]))
            ++i;
        if (i < length)
            ++count;
        while (i < length && !delimiters.contains(text[i]))
            ++i;
    }
    return count;
}

QString GetWord(int n, const QString& text, QStringView delimiters)
{
    const int start = WordStart(n, text, delimiters);
    if (start == 0)
        return {};
    // The word runs from its start to the next delimiter or the end: GetWord(2, "ab,cd", ",")
    // gives "cd".
    int end = start - 1;
    while (end < text.size() && !delimiters.contains(text[end]))
        ++end;
    return text.mid(start - 1, end - (start - 1));
}

QString RemoveChars(const QString& text, QStringView characters)
{
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        if (!characters.contains(ch))
            result.append(ch);
    }
    return result;
}

bool IsYes(const QString& text)
{
    const QString upper = UpperCaseAZ(text);
    // "si", "Sí", "sí" and "true" pass; "SÍ" does not, since Í is outside a to z and is compared
    // as it stands.
    return upper == QLatin1String("SI") || upper == QStringLiteral("Sí") ||
           upper == QLatin1String("TRUE") || upper == QLatin1String("VERDADERO");
}

int RGBToColor(int value)
{
    // Division and remainder truncate toward zero, as the settings' colours
    // were always converted.
    return value / 65536 + ((value % 65536) / 256) * 256 + (value % 256) * 65536;
}

QString UpperCaseAZ(const QString& text)
{
    QString result = text;
    for (QChar& ch : result) {
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - 'a' + 'A');
    }
    return result;
}

QString TrimControls(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= 0x20)
        ++start;
    while (end > start && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}

std::optional<int> ParseInteger(const QString& text)
{
    QString s = text;
    qsizetype i = 0;
    // Only spaces are skipped here; a leading tab makes the number invalid through the isSpace
    // check below.
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    s = s.mid(i);
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    // A second sign, or blanks left at either end, are refused: "- 5", "--5" and "5 " all fail.
    if (s.isEmpty() || s.front() == QLatin1Char('-') || s.front() == QLatin1Char('+') ||
        s.front().isSpace() || s.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const qlonglong parsed = s.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    const qlonglong value = negative ? -parsed : parsed;
    // Hexadecimal numbers wrap into 32 bits, as "$FFFFFFFF" means -1.
    if (base == 16 && parsed <= 0xFFFFFFFFLL)
        return static_cast<int>(static_cast<quint32>(value));
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

bool IsTransitionWord(const QString& upperWord)
{
    // The empty word is listed, so an empty transition word still counts as one.
    static const QStringList words = {QString(),
                                      QStringLiteral("NO"),
                                      QStringLiteral("MASCARA"),
                                      QStringLiteral("ALFA"),
                                      QStringLiteral("CIRCULO"),
                                      QStringLiteral("DIAGONAL"),
                                      QStringLiteral("RADIAL"),
                                      QStringLiteral("ENTRELAZADO"),
                                      QStringLiteral("ROLLO")};
    return words.contains(upperWord);
}

std::optional<double> ParseDecimal(const QString& text)
{
    QString normal = text.trimmed();
    // The comma becomes a point and the C locale parses, so "9,5" and "9.5" both give 9.5 on any
    // system, while "1,000.5" fails.
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(normal, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

int StrToInt(const QString& text)
{
    const std::optional<int> value = ParseInteger(text);
    if (!value)
        throw CorvanaError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
    return *value;
}
