#include "transitions/RollTransition.h"

#include "transitions/TransitionKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {
constexpr int DefaultDuration = 2000;
// The roll is a cylinder of this part of the frame height in diameter.
constexpr int RollParts = 8;
// Brightness of the roll's upper and lower rims (of 256); its middle keeps 256.
constexpr double RimShade = 0.55;
} // namespace

RollTransition::RollTransition(QObject* parent)
    : Transition(parent)
{
    setDuration(DefaultDuration);
}

int RollTransition::rollHeight(int frameHeight)
{
    return std::max(2, frameHeight / RollParts);
}

int RollTransition::rollTop(int frameHeight, double progress)
{
    const int roll = rollHeight(frameHeight);
    return static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * (frameHeight + roll))) -
           roll;
}

void RollTransition::composeFrame(const QImage& from, const QImage& to, double progress,
                                  QImage& out) const
{
    TransitionKernels::FrameInputs in;
    if (!in.prepare(from, to, out))
        return;
    const int width = out.width();
    const int height = out.height();
    const int roll = rollHeight(height);
    const int top = rollTop(height, progress);
    const double radius = roll / 2.0;
    const int bytes = width * 4;
    for (int y = 0; y < height; ++y) {
        auto* outRow = reinterpret_cast<quint32*>(out.scanLine(y));
        if (y < top) {
            std::memcpy(outRow, in.to().constScanLine(y), bytes);
        } else if (y >= top + roll) {
            std::memcpy(outRow, in.from().constScanLine(y), bytes);
        } else {
            // The paper wraps round the cylinder: a row at height d from its axis shows
            // the paper at arc length r * (asin(d / r) + pi / 2) below the roll's top.
            const double d = std::clamp((y + 0.5 - top - radius) / radius, -1.0, 1.0);
            const double angle = std::asin(d);
            const int source = std::clamp(
                top + static_cast<int>(radius * (angle + std::numbers::pi / 2)), 0, height - 1);
            const double light = RimShade + (1.0 - RimShade) * std::cos(angle);
            TransitionKernels::shadeRow(
                reinterpret_cast<const quint32*>(in.to().constScanLine(source)), outRow, width,
                static_cast<int>(std::lround(light * 256)));
        }
    }
}
