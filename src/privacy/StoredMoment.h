#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Moments as the privacy tables keep them: UTC text "yyyy-MM-ddTHH:mm:ssZ".
// Read back from any stored form: such a text, a date the driver gives, or
// an ISO text without zone, taken as UTC.
class StoredMoment final
{
public:
    static QString text(const QDateTime& moment);
    // Invalid for a null or unreadable column.
    static QDateTime read(const QVariant& column);
};
