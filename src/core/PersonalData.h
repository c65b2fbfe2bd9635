#pragma once

#include <QLoggingCategory>
#include <QString>

// Physicians' e-mail addresses stay out of the log unless debug logging is
// on for the category: server replies and error texts can carry them.
class PersonalData final
{
public:
    static QString forLog(const QString& text, const QLoggingCategory& category);
    // An address shown without naming its owner: its first letter, then
    // "…@" and the domain ("m…@hospital.example").
    static QString maskedAddress(const QString& address);
};
