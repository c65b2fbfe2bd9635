/*
 * Reads a registration choice list. ReadChoiceList resolves the path, decodes the bytes, splits
 * them into one entry per line with SplitChoiceLines and sorts them with SortChoices; FindChoice
 * then looks an entry up in the sorted list.
 */
#include "visit/RegistroChoices.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "core/TextCodec.h"

#include <QCollator>
#include <QFile>
#include <QLocale>

#include <algorithm>

QStringList SplitChoiceLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\n') && ch != QLatin1Char('\r'))
            continue;
        // "a\r\nb\n": "a" is cut at the CR (i=1), the LF is skipped and start becomes 3; "b" is
        // cut at i=4 and start becomes 5, the size, so nothing is left over. "a\n\nb" gives "a",
        // "" and "b".
        lines.append(text.mid(start, i - start));
        if (ch == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last line break is still an entry; empty text gives an empty list.
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

void SortChoices(QStringList& entries)
{
    // The collator is built on every call; stable_sort keeps file order for entries the collator
    // calls equal, such as ones that differ only in case.
    QCollator collator{QLocale(QLocale::Spanish, QLocale::Spain)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(
        entries.begin(), entries.end(),
        [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

QStringList ReadChoiceList(const QString& fileName)
{
    const QString path = PathResolver::resolve(fileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CorvanaError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    QStringList entries = SplitChoiceLines(TextCodec::decode(file.readAll()).text);
    SortChoices(entries);
    qCDebug(lcVisit) << "choice list" << path << "with" << entries.size() << "entries";
    return entries;
}

int FindChoice(const QStringList& entries, const QString& text)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Unlike the sort, this ignores only case and not accents, so "Álava" does not find
        // "alava". A linear scan: the first match wins.
        if (entries[i].compare(text, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}
