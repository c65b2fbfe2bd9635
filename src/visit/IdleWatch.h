#pragma once

#include "core/IdleTimes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Ends a visit left alone. As an event filter of the whole application it
// takes every touch, key and mouse move as a sign that someone is there; once
// someone was, and the screen on display allows it, a period without any asks
// "is anyone there?" (warningStarted, then countdown each second) and, when
// nobody answers (resume), the visit ends (visitEnded). After that it waits
// for the next person before it counts again, so an unattended kiosk is left
// in peace.
class IdleWatch final : public QObject
{
    Q_OBJECT

public:
    explicit IdleWatch(QObject* parent = nullptr);

    const IdleTimes& times() const { return m_times; }
    void setTimes(const IdleTimes& times);
    // Asked before the warning and before the end; false (the operator is at
    // work, the exit question is asked) gives the visit another full period.
    void setMayEnd(std::function<bool()> mayEnd) { m_mayEnd = std::move(mayEnd); }
    // Whether the screen on display is part of a visit (the intro is not).
    void setActive(bool active);

    bool someoneThere() const { return m_someoneThere; }
    bool warning() const { return m_tick.isActive(); }
    int secondsLeft() const { return m_secondsLeft; }

    // A touch, a key or a mouse move; while the warning runs only resume counts.
    void activity();
    // The visitor answered the warning: the visit goes on.
    void resume();

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void warningStarted(int secondsLeft);
    void countdown(int secondsLeft);
    // The warning is over without ending the visit.
    void warningWithdrawn();
    void visitEnded();

private:
    void arm();
    void idleTimeout();
    void tick();
    bool mayEnd() const { return !m_mayEnd || m_mayEnd(); }
    void stopWarning();

    IdleTimes m_times;
    std::function<bool()> m_mayEnd;
    QTimer m_idle;
    QTimer m_tick;
    QElapsedTimer m_lastActivity;
    int m_secondsLeft = 0;
    bool m_active = false;
    bool m_someoneThere = false;
};
