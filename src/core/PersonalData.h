#pragma once

#include <QLoggingCategory>
#include <QString>

// Physicians' e-mail addresses stay out of the log unless debug logging is
// on for the category: server replies and error texts can carry them.
class PersonalData final
{
public:
    static QString forLog(const QString& text, const QLoggingCategory& category);
    // Every address in the text masked as maskAddress does, unless debug
    // logging is on for the category: for output an operator reads.
    static QString masked(const QString& text, const QLoggingCategory& category);
    // "ana.perez@hospital.es" as "a***@h***.es": enough to tell physicians
    // apart in a report, too little to write to them.
    static QString maskAddress(const QString& address);
};
