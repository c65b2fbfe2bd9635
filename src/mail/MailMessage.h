#pragma once

#include "mail/MailAddress.h"

#include <QList>
#include <QString>
#include <QStringList>

// Priority as the X-Priority header numbers it.
enum class MailPriority
{
    Highest = 1,
    High = 2,
    Normal = 3,
    Low = 4,
    Lowest = 5
};

// A mail as the program fills it. The SMTP client takes the From address as
// envelope sender and every To and Cc address as envelope recipient.
struct MailMessage
{
    MailAddress sender;
    MailAddress from;
    QString replyTo;
    MailPriority priority = MailPriority::Normal;
    QList<MailAddress> to;
    QList<MailAddress> cc;
    QString subject;
    // One entry per line; a CR or LF inside an entry also breaks the line.
    QStringList body;
    // Paths of the files to attach, in order.
    QStringList attachments;
    // Where a recipient writes to receive no more mail: the List-Unsubscribe
    // header's mailto link; none when empty.
    QString unsubscribeAddress;
};
