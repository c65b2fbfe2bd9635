/*
 * Keeps the duration, with its lock, and the optional before and after callbacks shared by
 * effects.
 */
#include "transitions/Transition.h"

#include <algorithm>

Transition::Transition(QObject* parent)
    : QObject(parent)
{}

void Transition::setDuration(int ms)
{
    // After lockDuration, settings are ignored; negative values become 0.
    if (!m_durationLocked)
        m_duration = std::max(0, ms);
}

void Transition::lockDuration(int ms)
{
    m_duration = std::max(0, ms);
    m_durationLocked = true;
}

void Transition::runBeforeTransition()
{
    if (m_onBefore)
        m_onBefore();
}

void Transition::runAfterTransition()
{
    if (m_onAfter)
        m_onAfter();
}
