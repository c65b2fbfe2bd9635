/*
 * Builds a sweep order for alternating bands: each pixel's value comes from whether its band is
 * even and from its place along or across the frame, then normalizeOrder spreads it over 0..65535.
 */
#include "transitions/InterlacedTransition.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int MaxThicknessStep = 5;
} // namespace

InterlacedTransition::InterlacedTransition(QObject* parent)
    : ShapeTransition(parent)
{}

void InterlacedTransition::buildOrder(QSize size, quint16* order) const
{
    const int width = size.width();
    const int height = size.height();
    const int layout = style() >= 0 && style() <= 3 ? style() : 0;
    // The sub-style, clamped to 0..5, gives 2 << n pixels per band, from 2 up to 64.
    const int thickness = 2 << std::clamp(subStyle(), 0, MaxThicknessStep);
    const bool horizontalBands = layout == 0 || layout == 2;
    const bool twoPasses = layout >= 2;
    std::vector<float> values(static_cast<std::size_t>(width) * height);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++i) {
            // Band number across the bands, place along the band and across the frame.
            const bool even = ((horizontalBands ? y : x) / thickness) % 2 == 0;
            const double along = horizontalBands ? (x + 0.5) / width : (y + 0.5) / height;
            const double across = horizontalBands ? (y + 0.5) / height : (x + 0.5) / width;
            double value;
            // Even bands take 0..0.5 going forward across the frame and odd ones 0.5..1 going
            // back, so all even bands finish before any odd one starts.
            if (twoPasses)
                value = even ? across / 2 : 0.5 + (1.0 - across) / 2;
            else
                value = even ? along : 1.0 - along;
            values[i] = static_cast<float>(value);
        }
    }
    normalizeOrder(values, order);
}
