#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The "mailto:" link a movie may have opened: one well-formed address and at
// most a subject. Copies, blind copies, a body, attachments and any other
// field are dropped, so that a movie cannot fill in a mail for the visitor.
class MailtoLink final
{
public:
    // From a movie's argument ("ana@clinica.es", "mailto:ana@clinica.es?subject=Hola");
    // nothing when the address is malformed or names more than one mailbox.
    static std::optional<QUrl> fromArgument(const QString& argument);
    static bool isAddress(const QString& address);
};
