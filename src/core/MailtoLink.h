#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The "mailto:" link a movie may have opened: one well-formed address and
// nothing else. An argument with a subject, copies, a body, attachments or
// any other field is refused, so that a movie cannot fill in a mail for the
// visitor.
class MailtoLink final
{
public:
    // From a movie's argument ("ana@clinica.es", "mailto:ana@clinica.es"); nothing
    // when the address is malformed, names more than one mailbox or has a "?".
    static std::optional<QUrl> fromArgument(const QString& argument);
    static bool isAddress(const QString& address);
};
