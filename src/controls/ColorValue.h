#pragma once

#include <QColor>

// A display colour value (red in the lowest byte, as RGBToColor gives it) as
// a QColor.
inline QColor ToQColor(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
