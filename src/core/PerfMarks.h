#pragma once

class QString;

// Marks for the benchmarks: with CORVANA_PERF_MARKS set, each moment worth
// timing is written to the standard error as "corvana-mark <what> <detail>
// <ns>", nanoseconds on the system clock (comparable between processes).
// Unset, nothing is written: the names of screens and movies are no one's
// business in a kiosk's log.
class PerfMarks final
{
public:
    static bool enabled();
    static void mark(const char* what, const QString& detail);
};
