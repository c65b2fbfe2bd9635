/*
 * Composes every frame as a straight copy of one screen, the old one until progress reaches 1.
 */
#include "transitions/FlickerFreeTransition.h"

#include "transitions/TransitionKernels.h"

FlickerFreeTransition::FlickerFreeTransition(QObject* parent)
    : Transition(parent)
{
    // Locked, so later setDuration calls cannot change the 0 ms duration.
    lockDuration(0);
}

void FlickerFreeTransition::composeFrame(const QImage& from, const QImage& to, double progress,
                                         QImage& out) const
{
    TransitionKernels::FrameInputs in;
    if (in.prepare(from, to, out))
        TransitionKernels::copyFrame(progress >= 1.0 ? in.to() : in.from(), out);
}
