#pragma once

#include <QString>

#include <array>
#include <functional>

// The bounds on what one movie player takes from its movie: at most
// kPerSecond commands in any second and kMaxText characters a command name
// or argument. What goes past them is dropped, each kind logged once.
class MovieCommandGate final
{
public:
    static constexpr int kPerSecond = 50;
    static constexpr qsizetype kMaxText = 4096;

    // Milliseconds of a steady clock; the player's own unless one is given.
    using Clock = std::function<qint64()>;

    explicit MovieCommandGate(Clock clock = {});

    // Whether the command may be handled.
    bool admit(const QString& command, const QString& args);

    int admitted() const { return m_admitted; }
    int dropped() const { return m_dropped; }
    // Counts afresh from now by this clock.
    void setClock(Clock clock);

private:
    Clock m_clock;
    // When the latest kPerSecond commands were admitted, a ring.
    std::array<qint64, kPerSecond> m_times{};
    int m_next = 0;
    int m_admitted = 0;
    int m_dropped = 0;
    bool m_loggedRate = false;
    bool m_loggedSize = false;
};
