#pragma once

#include <QDateTime>
#include <QMetaType>

// What a forwarding kiosk still holds for the server, and how the server was
// last found.
struct ForwardStatus
{
    int pendingUsers = 0;
    int pendingOrders = 0;
    QDateTime lastContact; // UTC; invalid until the server was first reached
    bool failing = false;

    friend bool operator==(const ForwardStatus&, const ForwardStatus&) = default;
};

Q_DECLARE_METATYPE(ForwardStatus)
