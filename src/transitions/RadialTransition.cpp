/*
 * Fills a sweep order from each pixel's clockwise angle around the frame centre, measured from the
 * start hand and reshaped by the sub-style, then normalizeOrder spreads it over 0..65535.
 */
#include "transitions/RadialTransition.h"

#include <cmath>
#include <numbers>
#include <vector>

RadialTransition::RadialTransition(QObject* parent)
    : ShapeTransition(parent)
{}

void RadialTransition::buildOrder(QSize size, quint16* order) const
{
    constexpr double turn = 2 * std::numbers::pi;
    const int width = size.width();
    const int height = size.height();
    const double start = (style() >= 0 && style() <= 3 ? style() : 0) * turn / 4;
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    std::vector<float> values(static_cast<std::size_t>(width) * height);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        const double dy = y + 0.5 - cy;
        for (int x = 0; x < width; ++x, ++i) {
            // Clockwise angle on the screen from twelve o'clock, then from the start.
            double angle = std::atan2(x + 0.5 - cx, -dy) - start;
            // Adding two turns first keeps fmod's result in 0..turn for negative angles.
            angle = std::fmod(angle + 2 * turn, turn);
            double value = angle;
            switch (subStyle()) {
            case 1:
                value = angle > 0 ? turn - angle : 0.0;
                break;
            case 2:
                value = std::min(angle, turn - angle);
                break;
            case 3:
                // Both halves of the circle repeat 0..pi, so opposite pixels switch together.
                value = std::fmod(angle, turn / 2);
                break;
            default:
                break;
            }
            values[i] = static_cast<float>(value);
        }
    }
    normalizeOrder(values, order);
}
