#pragma once

// Inline, so that the widget-free libraries use it without linking the
// system library: only system/ names the platform.

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

// What was written to an open file reaches the disk before the call returns.
inline bool SyncFileToDisk(int descriptor)
{
#ifdef Q_OS_WIN
    return _commit(descriptor) == 0;
#else
    return ::fsync(descriptor) == 0;
#endif
}
