#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

// A time the stand can trust for expiry: the later of its clock and a mark
// on disk holding the latest time the clock has shown (tick() at least once
// a minute). Setting the clock back, or a clock that lost its battery, never
// brings expired material back. When the server is reached its time
// replaces the mark, so a mark that a clock running ahead left is set right.
class TrustedClock final
{
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int kTickMs = 60000;

    // clock: the system's when not given (tests give their own).
    explicit TrustedClock(QString markFile, Clock clock = {});

    QDateTime now() const;
    // The stand's local day by the trusted time.
    QDate today() const { return now().toLocalTime().date(); }
    // Writes the mark: the later of the clock and the mark. False when it
    // could not be written (the time read keeps working from memory).
    bool tick();
    // The server's time, just read: it becomes the mark.
    bool setServerTime(const QDateTime& serverTime);
    QDateTime mark() const { return m_mark; }

private:
    bool write(const QDateTime& mark);

    QString m_file;
    Clock m_clock;
    QDateTime m_mark; // invalid when there is none
};
