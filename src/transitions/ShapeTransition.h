#pragma once

#include "transitions/ThresholdTransition.h"

// A sweep whose shape is drawn from a style and a sub-style number (the circle,
// diagonal, radial and interlaced effects). Unknown numbers give variant 0.
class ShapeTransition : public ThresholdTransition
{
    Q_OBJECT

public:
    int style() const { return m_style; }
    void setStyle(int style);
    int subStyle() const { return m_subStyle; }
    void setSubStyle(int subStyle);

protected:
    explicit ShapeTransition(QObject* parent);

private:
    int m_style = 0;
    int m_subStyle = 0;
};
