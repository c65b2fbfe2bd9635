#pragma once

// Inline, so that the widget-free libraries use it without linking the
// system library: only system/ names the platform.

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

// The calling thread's share of the processors.
class ThreadPriority final
{
public:
    // Lowers it by nice steps (Linux, where each thread has its own);
    // elsewhere nothing.
    static void lowerCurrent(int nice)
    {
#ifdef Q_OS_LINUX
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
#else
        Q_UNUSED(nice)
#endif
    }
};
