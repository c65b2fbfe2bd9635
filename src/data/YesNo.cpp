/*
 * Decides whether a stored value counts as yes, in C++ from a QVariant and as an SQL expression
 * for SQLite or another engine. Both use one shared list of accepted texts. isYes trims and
 * lower-cases text before looking it up, takes a boolean as it is, and treats any other type as
 * yes when its numeric value is non-zero. sqlIsYes lists each accepted text in its lower- and its
 * upper-case form, so the SQL can test both lower() and upper() of the column.
 */
#include "data/YesNo.h"

#include <QStringList>

namespace {

const QStringList& yesTexts()
{
    // Stored in lower case, because isYes lower-cases its input before matching and sqlList
    // derives the upper-case forms from these.
    static const QStringList texts{QStringLiteral("1"),    QStringLiteral("-1"),
                                   QStringLiteral("true"), QStringLiteral("t"),
                                   QStringLiteral("yes"),  QStringLiteral("y"),
                                   QStringLiteral("sí"),   QStringLiteral("si"),
                                   QStringLiteral("s"),    QStringLiteral("verdadero")};
    return texts;
}

QString sqlList(bool upper)
{
    QStringList quoted;
    for (const QString& text : yesTexts())
        quoted.append(QLatin1Char('\'') + (upper ? text.toUpper() : text) + QLatin1Char('\''));
    return quoted.join(QStringLiteral(", "));
}

} // namespace

bool YesNo::isYes(const QVariant& value)
{
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        // A QByteArray goes through toString too, so " Yes " trims and lowers to "yes" and
        // matches, while "no" matches nothing.
        return yesTexts().contains(value.toString().trimmed().toLower());
    case QMetaType::Bool:
        return value.toBool();
    default:
        // With this branch -1 and 2 are yes and 0 is no. A value that does not convert gives 0.0
        // and so counts as no.
        return value.toDouble() != 0.0;
    }
}

QString YesNo::sqlIsYes(DatabaseEngine engine, const QString& column)
{
    // lower() and upper() of SQLite fold ASCII letters only: "SÍ" is
    // matched by its upper-case form, "sí" by its lower-case one.
    if (engine == DatabaseEngine::SQLite)
        return QStringLiteral("(CASE WHEN typeof(%1) IN ('integer', 'real') THEN %1 <> 0 "
                              "WHEN typeof(%1) = 'text' THEN lower(trim(%1)) IN (%2) OR "
                              "upper(trim(%1)) IN (%3) ELSE 0 END)")
            .arg(column, sqlList(false), sqlList(true));
    // The cast to text lets 1 and -1 match as '1' and '-1'. A null column makes both IN tests
    // null, and COALESCE turns that into false.
    return QStringLiteral("COALESCE(lower(trim(CAST(%1 AS TEXT))) IN (%2) OR "
                          "upper(trim(CAST(%1 AS TEXT))) IN (%3), false)")
        .arg(column, sqlList(false), sqlList(true));
}
