#pragma once

#include "transitions/ShapeTransition.h"

// A straight front across the diagonal. Style: the starting corner (0 top-left,
// 1 top-right, 2 bottom-left, 3 bottom-right). Sub-style: 0 one sweep to the opposite
// corner, 1 two fronts from both corners meeting on the other diagonal, 2 two fronts
// from that diagonal out to both corners.
class DiagonalTransition final : public ShapeTransition
{
    Q_OBJECT

public:
    explicit DiagonalTransition(QObject* parent = nullptr);

protected:
    void buildOrder(QSize size, quint16* order) const override;
};
