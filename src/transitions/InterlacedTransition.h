#pragma once

#include "transitions/ShapeTransition.h"

// Bands of lines revealed in alternation. Style: 0 horizontal bands wiped from the
// left and the right in turn, 1 vertical bands wiped from the top and the bottom in
// turn, 2 horizontal bands in two passes (even downwards, then odd upwards), 3 vertical
// bands in two passes (even rightwards, then odd leftwards). Sub-style n: bands of
// 2^(n+1) pixels, n from 0 to 5.
class InterlacedTransition final : public ShapeTransition
{
    Q_OBJECT

public:
    explicit InterlacedTransition(QObject* parent = nullptr);

protected:
    void buildOrder(QSize size, quint16* order) const override;
};
