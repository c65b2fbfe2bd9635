#include "data/PickerQuery.h"

#include "data/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QByteArray asText(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QString text = value.toString();
    // An empty text is a value, not NULL.
    return text.isEmpty() ? QByteArray("") : text.toUtf8();
}

} // namespace

QString PickerQuery::numbered(const QString& sql)
{
    QString result;
    result.reserve(sql.size() + 16);
    QChar quote;
    int number = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            result += QLatin1Char('$') + QString::number(++number);
            continue;
        }
        result += c;
    }
    return result;
}

QList<QVariantList> PickerQuery::select(const Database& database, const QString& sql,
                                        const QVariantList& values)
{
    QList<QVariantList> rows;
    if (database.engine() == DatabaseEngine::PostgreSQL) {
        QList<QByteArray> texts;
        texts.reserve(values.size());
        for (const QVariant& value : values)
            texts.append(asText(value));
        for (const QList<QByteArray>& fields :
             database.execParams(numbered(sql).toUtf8(), texts, {})) {
            QVariantList row;
            row.reserve(fields.size());
            for (const QByteArray& field : fields)
                row.append(field.isNull() ? QVariant() : QVariant(QString::fromUtf8(field)));
            rows.append(std::move(row));
        }
        return rows;
    }
    QSqlQuery query = database.prepare(sql);
    query.setForwardOnly(true);
    for (const QVariant& value : values)
        query.addBindValue(value);
    database.exec(query);
    const int fields = query.record().count();
    while (query.next()) {
        QVariantList row;
        row.reserve(fields);
        for (int field = 0; field < fields; ++field)
            row.append(query.value(field));
        rows.append(std::move(row));
    }
    return rows;
}
