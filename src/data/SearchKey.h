#pragma once

#include "data/Database.h"

#include <QList>
#include <QPair>
#include <QString>

// How physicians are sorted and searched, the same in the program and in the
// database: a text folded to its Spanish letters (capitals and accents do not
// count; ñ is a letter of its own, after n), compared byte by byte. The
// database computes it with its built-in functions only, so that an index on
// it needs nothing of this program and any other client still writes to the
// table.
class SearchKey final
{
public:
    // A text's key, as the database computes it for a column holding it.
    static QString fold(const QString& text, DatabaseEngine engine);
    // The SQL expression of a column's key; an empty text for null.
    static QString sql(const QString& column, DatabaseEngine engine);
    // Above every text that starts with prefix.
    static QString prefixEnd(const QString& prefix);
    // The ranges [from, to) of the keys that start with the letters of the
    // key prefix: ñ's key starts with n's, and is left out after an n.
    static QList<QPair<QString, QString>> prefixRanges(const QString& prefix);
};
