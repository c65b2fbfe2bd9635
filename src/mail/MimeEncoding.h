#pragma once

#include "mail/MailAddress.h"

#include <QByteArray>
#include <QString>

// The encodings of internet mail. Every line these return ends in CRLF.
class MimeEncoding final
{
public:
    // Quoted-printable of text whose lines are separated by CRLF.
    static QByteArray quotedPrintable(const QByteArray& text);
    // Base64 in lines of 76 characters.
    static QByteArray base64Lines(const QByteArray& data);
    // The text as it may stand in a header: plain when it is printable ASCII,
    // else RFC 2047 encoded words, each on its own folded line but the first.
    // firstLineUsed: the length of the header's name and ": ".
    static QByteArray headerText(const QString& text, qsizetype firstLineUsed = 0);
    // A display name as a phrase: atoms, a quoted string or encoded words.
    static QByteArray phrase(const QString& name);
    // "Name <address>", or the bare address when there is no name.
    static QByteArray mailbox(const MailAddress& mailbox);
    // A header value without control characters, so that it cannot start a
    // new header or line.
    static QString singleLine(const QString& text);
    // An address without blanks, control characters or angle brackets.
    static QString cleanAddress(const QString& address);
    static bool isPrintableAscii(const QString& text);
};
