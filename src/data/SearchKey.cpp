#include "data/SearchKey.h"

namespace {

const QString kEnye = QStringLiteral("n~");

// Accented letters and the text each stands for; ñ sorts after every n, but
// before o. SQLite's parser takes about twenty nested calls, one a letter:
// those of Spanish, Catalan and Galician names.
const QList<QPair<QString, QString>>& letters()
{
    static const QList<QPair<QString, QString>> table = [] {
        QList<QPair<QString, QString>> result;
        const QList<QPair<QString, QString>> lower = {{QStringLiteral("áà"), QStringLiteral("a")},
                                                      {QStringLiteral("éè"), QStringLiteral("e")},
                                                      {QStringLiteral("í"), QStringLiteral("i")},
                                                      {QStringLiteral("óò"), QStringLiteral("o")},
                                                      {QStringLiteral("úü"), QStringLiteral("u")},
                                                      {QStringLiteral("ñ"), kEnye}};
        for (const auto& [from, to] : lower) {
            for (const QChar c : from) {
                result.append({QString(c), to});
                result.append({QString(c.toUpper()), to});
            }
        }
        return result;
    }();
    return table;
}

QString quoted(const QString& text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

QString SearchKey::fold(const QString& text, DatabaseEngine engine)
{
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            key.append(c.toLower());
            continue;
        }
        bool mapped = false;
        for (const auto& [from, to] : letters()) {
            if (from.front() == c) {
                key.append(to);
                mapped = true;
                break;
            }
        }
        // SQLite's lower() changes only A to Z; PostgreSQL's every letter.
        if (!mapped)
            key.append(engine == DatabaseEngine::PostgreSQL ? c.toLower() : c);
    }
    return key;
}

QString SearchKey::sql(const QString& column, DatabaseEngine engine)
{
    QString expression = QStringLiteral("lower(coalesce(%1, ''))").arg(column);
    if (engine == DatabaseEngine::PostgreSQL) {
        // One translate for the single letters, then ñ.
        QString from;
        QString to;
        for (const auto& [letter, text] : letters()) {
            if (text.size() == 1) {
                from += letter;
                to += text;
            }
        }
        expression =
            QStringLiteral("translate(%1, %2, %3)").arg(expression, quoted(from), quoted(to));
        for (const auto& [letter, text] : letters()) {
            if (text.size() > 1)
                expression = QStringLiteral("replace(%1, %2, %3)")
                                 .arg(expression, quoted(letter), quoted(text));
        }
        return QStringLiteral("(%1 COLLATE \"C\")").arg(expression);
    }
    for (const auto& [letter, text] : letters())
        expression =
            QStringLiteral("replace(%1, %2, %3)").arg(expression, quoted(letter), quoted(text));
    return expression;
}

QString SearchKey::prefixEnd(const QString& prefix)
{
    // The last code point: no key goes on with it.
    return prefix + QString::fromUcs4(U"\U0010FFFF");
}

QList<QPair<QString, QString>> SearchKey::prefixRanges(const QString& prefix)
{
    if (!prefix.endsWith(kEnye.front()))
        return {{prefix, prefixEnd(prefix)}};
    const QString enye = prefix + kEnye.back();
    return {{prefix, enye}, {prefixEnd(enye), prefixEnd(prefix)}};
}
