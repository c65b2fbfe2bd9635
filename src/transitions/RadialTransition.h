#pragma once

#include "transitions/ShapeTransition.h"

// A clock wipe around the centre. Style: where the hand starts (0 twelve, 1 three,
// 2 six, 3 nine o'clock). Sub-style: 0 clockwise, 1 anticlockwise, 2 both ways
// meeting opposite the start, 3 two opposite hands clockwise.
class RadialTransition final : public ShapeTransition
{
    Q_OBJECT

public:
    explicit RadialTransition(QObject* parent = nullptr);

protected:
    void buildOrder(QSize size, quint16* order) const override;
};
