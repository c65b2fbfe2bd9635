#pragma once

// Inline, so that the widget-free libraries use it without linking the
// system library: only system/ names the platform.

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// The size of a memory page in bytes, as the kernel counts pages.
inline qint64 MemoryPageSize()
{
#ifdef Q_OS_UNIX
    return static_cast<qint64>(sysconf(_SC_PAGESIZE));
#else
    return 4096;
#endif
}
