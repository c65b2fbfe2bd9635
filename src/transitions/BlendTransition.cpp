#include "transitions/BlendTransition.h"

#include "transitions/TransitionKernels.h"

namespace {
constexpr int DefaultDuration = 2000;
} // namespace

BlendTransition::BlendTransition(QObject* parent)
    : Transition(parent)
{
    setDuration(DefaultDuration);
}

void BlendTransition::composeFrame(const QImage& from, const QImage& to, double progress,
                                   QImage& out) const
{
    TransitionKernels::FrameInputs in;
    if (in.prepare(from, to, out))
        TransitionKernels::blendFrame(in.from(), in.to(), TransitionKernels::alphaOf(progress),
                                      out);
}
