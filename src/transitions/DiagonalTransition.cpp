/*
 * Fills a sweep order from each pixel's distance along the diagonal from the chosen corner, then
 * lets normalizeOrder stretch those values over 0..65535.
 */
#include "transitions/DiagonalTransition.h"

#include <cmath>
#include <vector>

DiagonalTransition::DiagonalTransition(QObject* parent)
    : ShapeTransition(parent)
{}

void DiagonalTransition::buildOrder(QSize size, quint16* order) const
{
    const int width = size.width();
    const int height = size.height();
    // Out-of-range styles fall back to corner 0, the top-left.
    const int corner = style() >= 0 && style() <= 3 ? style() : 0;
    const bool fromRight = corner == 1 || corner == 3;
    const bool fromBottom = corner == 2 || corner == 3;
    std::vector<float> values(static_cast<std::size_t>(width) * height);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        // Pixel centres give coordinates in 0..1; for example, the first row of a 4-row frame has
        // v = 0.5 / 4 = 0.125.
        double v = (y + 0.5) / height;
        if (fromBottom)
            v = 1.0 - v;
        for (int x = 0; x < width; ++x, ++i) {
            double u = (x + 0.5) / width;
            if (fromRight)
                u = 1.0 - u;
            // 0 at the starting corner, 2 at the opposite one, 1 on the other diagonal.
            const double d = u + v;
            double value = d;
            // Sub-style 1 ranks the two corners (where |d - 1| = 1) lowest, so they switch first;
            // sub-style 2 ranks the other diagonal (where d = 1) lowest.
            if (subStyle() == 1)
                value = -std::abs(d - 1.0);
            else if (subStyle() == 2)
                value = std::abs(d - 1.0);
            values[i] = static_cast<float>(value);
        }
    }
    normalizeOrder(values, order);
}
