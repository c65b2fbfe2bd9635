#include "visit/IdleWatch.h"

#include "core/Logging.h"

#include <QEvent>

#include <algorithm>

IdleWatch::IdleWatch(QObject* parent)
    : QObject(parent)
{
    m_idle.setSingleShot(true);
    m_idle.setTimerType(Qt::CoarseTimer);
    connect(&m_idle, &QTimer::timeout, this, &IdleWatch::idleTimeout);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &IdleWatch::tick);
    m_lastActivity.start();
}

void IdleWatch::setTimes(const IdleTimes& times)
{
    m_times = times;
    arm();
}

void IdleWatch::setActive(bool active)
{
    m_active = active;
    if (!active && warning()) {
        stopWarning();
        emit warningWithdrawn();
    }
    // The period counts from the last input, not from the screen's arrival:
    // a movie that moves on by itself keeps no visit alive.
    arm();
}

void IdleWatch::activity()
{
    if (warning())
        return;
    m_someoneThere = true;
    m_lastActivity.restart();
    // A running timer finds out by itself how long is left when it fires:
    // a mouse move costs no timer restart.
    if (!m_idle.isActive())
        arm();
}

void IdleWatch::resume()
{
    if (!warning())
        return;
    stopWarning();
    m_lastActivity.restart();
    emit warningWithdrawn();
    arm();
}

void IdleWatch::arm()
{
    if (warning())
        return;
    if (!m_active || !m_someoneThere || m_times.idleSeconds <= 0) {
        m_idle.stop();
        return;
    }
    const qint64 left = qint64(m_times.idleSeconds) * 1000 - m_lastActivity.elapsed();
    m_idle.start(static_cast<int>(std::max<qint64>(left, 0)));
}

void IdleWatch::idleTimeout()
{
    if (qint64(m_times.idleSeconds) * 1000 > m_lastActivity.elapsed()) {
        arm();
        return;
    }
    if (!mayEnd()) {
        m_lastActivity.restart();
        arm();
        return;
    }
    qCInfo(lcVisit) << "no input for" << m_times.idleSeconds << "s: asking whether anyone is there";
    m_secondsLeft = std::max(m_times.warningSeconds, 1);
    m_tick.start();
    emit warningStarted(m_secondsLeft);
}

void IdleWatch::tick()
{
    --m_secondsLeft;
    if (m_secondsLeft > 0) {
        emit countdown(m_secondsLeft);
        return;
    }
    stopWarning();
    if (!mayEnd()) {
        m_lastActivity.restart();
        emit warningWithdrawn();
        arm();
        return;
    }
    qCInfo(lcVisit) << "nobody answered: the visit ends";
    m_someoneThere = false;
    emit visitEnded();
}

void IdleWatch::stopWarning()
{
    m_tick.stop();
    m_secondsLeft = 0;
}

bool IdleWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        // Only the person's own input: the toolkit's synthetic events (a
        // widget moving under a still pointer) say nothing about him.
        if (event->spontaneous())
            activity();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
