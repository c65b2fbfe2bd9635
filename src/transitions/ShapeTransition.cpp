/*
 * Holds the style numbers that shape a sweep; changing either one invalidates the cached sweep
 * order so the next frame rebuilds it.
 */
#include "transitions/ShapeTransition.h"

namespace {
constexpr int DefaultDuration = 2000;
constexpr int DefaultSmoothing = 5;
} // namespace

ShapeTransition::ShapeTransition(QObject* parent)
    : ThresholdTransition(DefaultDuration, DefaultSmoothing, parent)
{}

void ShapeTransition::setStyle(int style)
{
    // Setting the same value keeps the built order.
    if (style != m_style) {
        m_style = style;
        invalidateOrder();
    }
}

void ShapeTransition::setSubStyle(int subStyle)
{
    if (subStyle != m_subStyle) {
        m_subStyle = subStyle;
        invalidateOrder();
    }
}
