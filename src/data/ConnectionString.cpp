/*
 * Splits the text in the constructor into ordered name/value pairs. contains and value then scan
 * the pairs and match names ignoring case.
 */
#include "data/ConnectionString.h"

ConnectionString::ConnectionString(const QString& text)
{
    qsizetype i = 0;
    const qsizetype length = text.size();
    while (i < length) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
        // A part with no '=' before its ';' is skipped. For example, "foo;a=1" keeps only a=1, and
        // a last part without '=' ends the parse.
        if (eq < 0 || (semicolon >= 0 && semicolon < eq)) {
            // A part without '=' carries nothing.
            if (semicolon < 0)
                break;
            i = semicolon + 1;
            continue;
        }
        const QString name = text.mid(i, eq - i).trimmed();
        qsizetype v = eq + 1;
        // Only spaces are skipped before the value, so a quote after a tab stays part of an
        // unquoted value.
        while (v < length && text[v] == QLatin1Char(' '))
            ++v;
        QString value;
        if (v < length && (text[v] == QLatin1Char('"') || text[v] == QLatin1Char('\''))) {
            const QChar quote = text[v];
            const qsizetype close = text.indexOf(quote, v + 1);
            // An unclosed quote runs the value to the end of the text.
            const qsizetype end = close < 0 ? length : close;
            value = text.mid(v + 1, end - v - 1);
            // Anything between the closing quote and the next ';' is dropped: a="x;y"z;b=1 gives a
            // = x;y and b = 1.
            const qsizetype next = text.indexOf(QLatin1Char(';'), end);
            i = next < 0 ? length : next + 1;
        } else {
            const qsizetype end = semicolon < 0 ? length : semicolon;
            // An unquoted value runs to the first ';' after the part's start and is trimmed.
            value = text.mid(v, end - v).trimmed();
            i = end + 1;
        }
        // Empty names are dropped. A later duplicate is ignored, so the first occurrence wins.
        if (!name.isEmpty() && !contains(name))
            m_parts.append({name, value});
    }
}

bool ConnectionString::contains(const QString& name) const
{
    for (const auto& part : m_parts) {
        if (part.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString ConnectionString::value(const QString& name) const
{
    for (const auto& part : m_parts) {
        if (part.first.compare(name, Qt::CaseInsensitive) == 0)
            return part.second;
    }
    return {};
}
