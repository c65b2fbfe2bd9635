#include "system/MemoryTuning.h"

#include <QByteArray>
#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int kLargeBlock = 128 * 1024;

} // namespace

void MemoryTuning::setUp()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
    // The web engine's processes read it from their environment.
    if (!qEnvironmentVariableIsSet("MALLOC_MMAP_THRESHOLD_"))
        qputenv("MALLOC_MMAP_THRESHOLD_", QByteArray::number(kLargeBlock));
#endif
}

void MemoryTuning::trim()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

qint64 MemoryTuning::heapInUse()
{
#if defined(__GLIBC__)
    return qint64(mallinfo2().uordblks);
#else
    return 0;
#endif
}
