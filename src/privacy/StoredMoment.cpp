#include "privacy/StoredMoment.h"

#include <QTimeZone>

QString StoredMoment::text(const QDateTime& moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

QDateTime StoredMoment::read(const QVariant& column)
{
    if (column.isNull())
        return {};
    if (column.metaType().id() == QMetaType::QDateTime)
        return column.toDateTime();
    const QString text = column.toString().trimmed();
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(QString(text).replace(u' ', u'T'), Qt::ISODateWithMs);
    if (moment.isValid() && moment.timeSpec() == Qt::LocalTime && !text.endsWith(u'Z'))
        moment.setTimeZone(QTimeZone::utc());
    return moment;
}
