#pragma once

#include "mail/MailAddress.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A file attached to a mail: its name and what it held when it was read.
struct MailAttachment
{
    QString fileName;
    QByteArray data;
};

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
    // The files attached, in order, already read (MimeBuilder::attachmentFromFile
    // reads one by name; the documents mail reads through MovieFileRule).
    QList<MailAttachment> attachments;
    // Where a recipient writes to receive no more mail: the List-Unsubscribe
    // header's mailto link; none when empty.
    QString unsubscribeAddress;
};
