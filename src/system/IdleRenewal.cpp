#include "system/IdleRenewal.h"

#include "core/Logging.h"
#include "system/MemoryTuning.h"

namespace {

const QString kOption = QStringLiteral("--renew-when-idle");

} // namespace

IdleRenewal::IdleRenewal(qint64 boundBytes)
    : m_boundBytes(boundBytes)
{}

std::optional<qint64> IdleRenewal::boundFromArguments(const QStringList& arguments)
{
    // The last one counts: the kiosk session asks first, its own arguments follow.
    for (auto it = arguments.crbegin(); it != arguments.crend(); ++it) {
        if (*it == kOption)
            return kDefaultBoundMb * 1024 * 1024;
        if (!it->startsWith(kOption + QLatin1Char('=')))
            continue;
        bool ok = false;
        const qint64 mb = it->mid(kOption.size() + 1).toLongLong(&ok);
        if (ok && mb >= 0 && mb <= 1024 * 1024)
            return mb * 1024 * 1024;
        qCWarning(lcSystem) << "the bound of" << kOption << "is no number of megabytes; no renewal";
        return std::nullopt;
    }
    return std::nullopt;
}

bool IdleRenewal::dueAtIdle()
{
    const qint64 heap = MemoryTuning::heapInUse();
    if (!m_firstIdle) {
        m_firstIdle = heap;
        return false;
    }
    if (heap - *m_firstIdle <= m_boundBytes)
        return false;
    qCInfo(lcSystem) << "the heap grew" << (heap - *m_firstIdle) / 1024
                     << "kB since the first visit ended; starting anew while no one is there";
    return true;
}
