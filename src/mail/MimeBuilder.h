#pragma once

#include "mail/MailMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Builds the internet message of a mail: headers, a text/plain UTF-8 body in
// quoted-printable and, when files are attached, a multipart/mixed message
// with each file in base64. Every line ends in CRLF; no bare CR or LF.
class MimeBuilder final
{
public:
    struct Options
    {
        QString mailAgent; // X-Mailer; left out when empty
        QDateTime date;    // now when invalid
        QString messageId; // made up when empty
        QString boundary;  // made up when empty
    };

    static QByteArray build(const MailMessage& message, const Options& options);
    static QByteArray build(const MailMessage& message) { return build(message, Options{}); }

    // A file read by name, to attach. Throws CorvanaError when it cannot be read.
    static MailAttachment attachmentFromFile(const QString& path);
    // The body's lines, broken again at every CR, LF or CRLF inside them.
    static QStringList bodyLines(const QStringList& lines);
    static QByteArray dateHeader(const QDateTime& date);
    static QString contentType(const QString& fileName);
    // "<mailto:ADDRESS?subject=Baja>", the List-Unsubscribe header's value.
    static QByteArray unsubscribeLink(const QString& address);
};
