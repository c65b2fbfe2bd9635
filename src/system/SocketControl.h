#pragma once

// Inline, so that the widget-free libraries use it without linking the
// system library: only system/ names the platform.

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

// A connected socket given by its descriptor.
class SocketControl final
{
public:
    // Ends both directions, which wakes a read blocked on it; the owner
    // still closes it.
    static void shutdownBoth(qintptr socket)
    {
#ifdef Q_OS_WIN
        ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
#else
        ::shutdown(static_cast<int>(socket), SHUT_RDWR);
#endif
    }
};
