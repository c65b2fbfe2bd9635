#pragma once

// How long a visit may be left alone, from the attributes "Inactividad" and
// "AvisoInactividad" of interfaz/inicializar, in seconds.
struct IdleTimes
{
    static constexpr int kDefaultIdle = 120;
    static constexpr int kDefaultWarning = 15;
    // A day: longer periods are a typing mistake, and would overflow a timer.
    static constexpr int kMaxSeconds = 86400;
    static constexpr int kMinIdle = 0;
    static constexpr int kMinWarning = 1;

    // 0: a visit never ends by itself.
    int idleSeconds = kDefaultIdle;
    // The countdown of the notice before the visit ends.
    int warningSeconds = kDefaultWarning;

    static constexpr bool validIdle(int seconds)
    {
        return seconds >= kMinIdle && seconds <= kMaxSeconds;
    }
    static constexpr bool validWarning(int seconds)
    {
        return seconds >= kMinWarning && seconds <= kMaxSeconds;
    }
};
