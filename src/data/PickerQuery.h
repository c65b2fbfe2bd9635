#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class Database;

// One SELECT of the user picker, with ? placeholders, and its rows. On
// PostgreSQL it goes in a single round trip, an unnamed statement with its
// values as text (Qt's driver prepares, executes and releases each statement:
// three); its values come back as text, null as an invalid QVariant. Throws
// CorvanaError.
class PickerQuery final
{
public:
    static QList<QVariantList> select(const Database& database, const QString& sql,
                                      const QVariantList& values);
    // The text of sql with its placeholders numbered $1, $2… (none is inside
    // a quoted literal or name).
    static QString numbered(const QString& sql);
};
