#include "transitions/CircleTransition.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

struct Origin
{
    double x;
    double y;
};

// Where the circle is centred, as parts of the width and height, by style.
constexpr std::array<Origin, 9> Origins{{{0.5, 0.5},
                                         {0.0, 0.0},
                                         {1.0, 0.0},
                                         {0.0, 1.0},
                                         {1.0, 1.0},
                                         {0.5, 0.0},
                                         {0.5, 1.0},
                                         {0.0, 0.5},
                                         {1.0, 0.5}}};

} // namespace

CircleTransition::CircleTransition(QObject* parent)
    : ShapeTransition(parent)
{}

void CircleTransition::buildOrder(QSize size, quint16* order) const
{
    const int width = size.width();
    const int height = size.height();
    const Origin origin =
        style() >= 0 && style() < int(Origins.size()) ? Origins[style()] : Origins[0];
    const double cx = origin.x * width;
    const double cy = origin.y * height;
    const bool closing = subStyle() == 1;
    std::vector<float> values(static_cast<std::size_t>(width) * height);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        const double dy = y + 0.5 - cy;
        for (int x = 0; x < width; ++x, ++i) {
            const float distance = static_cast<float>(std::hypot(x + 0.5 - cx, dy));
            values[i] = closing ? -distance : distance;
        }
    }
    normalizeOrder(values, order);
}
