/*
 * Limits what a movie may send: command texts up to kMaxText characters, and at most kPerSecond
 * admissions in any 1000 ms by the clock. A ring of the last kPerSecond admission times holds the
 * rate. Oversized texts are rejected before the clock is read. Each kind of drop is logged only
 * once per gate.
 */
#include "movie/MovieCommandGate.h"

#include "core/Logging.h"

#include <QElapsedTimer>

namespace {

// Milliseconds since the gate was made or since setClock was last called.
MovieCommandGate::Clock steadyClock()
{
    QElapsedTimer started;
    started.start();
    return [started] {
        return started.elapsed();
    };
}

} // namespace

MovieCommandGate::MovieCommandGate(Clock clock)
    : m_clock(clock ? std::move(clock) : steadyClock())
{}

void MovieCommandGate::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : steadyClock();
    // Times from the old clock must not be compared with the new one. The logged flags are kept,
    // so drops are not announced again.
    m_times.fill(0);
    m_next = 0;
    m_admitted = 0;
    m_dropped = 0;
}

bool MovieCommandGate::admit(const QString& command, const QString& args)
{
    if (command.size() > kMaxText || args.size() > kMaxText) {
        ++m_dropped;
        if (!m_loggedSize) {
            m_loggedSize = true;
            qCWarning(lcMovie) << "dropped a movie command longer than" << kMaxText
                               << "characters; more such are dropped without a word";
        }
        return false;
    }
    const qint64 now = m_clock();
    // The slot to fill holds the oldest of the latest kPerSecond: it must be
    // a second old.
    if (m_admitted >= kPerSecond && now - m_times[m_next] < 1000) {
        ++m_dropped;
        if (!m_loggedRate) {
            m_loggedRate = true;
            qCWarning(lcMovie) << "dropped movie commands past" << kPerSecond
                               << "a second; more such are dropped without a word";
        }
        return false;
    }
    m_times[m_next] = now;
    m_next = (m_next + 1) % kPerSecond;
    ++m_admitted;
    return true;
}
