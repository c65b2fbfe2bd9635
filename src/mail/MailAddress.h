#pragma once

#include <QString>

// One mailbox of a mail: a display name (may be empty) and an address.
struct MailAddress
{
    QString name;
    QString address;
};
