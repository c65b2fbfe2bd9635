/*
 * Writes timing marks to the standard error only while CORVANA_PERF_MARKS is set. The variable is
 * read once per process and then cached.
 */
#include "core/PerfMarks.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstdio>

bool PerfMarks::enabled()
{
    // The variable counts as set even when its value is empty.
    static const bool on = qEnvironmentVariableIsSet("CORVANA_PERF_MARKS");
    return on;
}

void PerfMarks::mark(const char* what, const QString& detail)
{
    if (!enabled())
        return;
    // Nanoseconds since the epoch of the system clock: a wall clock, so marks from separate
    // processes line up.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // One write a line, so that marks of other threads never interleave.
    const QByteArray line = QByteArray("corvana-mark ") + what + ' ' +
                            (detail.isEmpty() ? QByteArray("-") : detail.toUtf8()) + ' ' +
                            QByteArray::number(qint64(ns)) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
