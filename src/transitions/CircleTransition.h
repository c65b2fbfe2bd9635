#pragma once

#include "transitions/ShapeTransition.h"

// The new screen shows through a circle that grows from (sub-style 0) or closes
// towards (sub-style 1) a point chosen by the style: 0 centre, 1 top-left, 2 top-right,
// 3 bottom-left, 4 bottom-right, 5 top centre, 6 bottom centre, 7 left centre, 8 right
// centre.
class CircleTransition final : public ShapeTransition
{
    Q_OBJECT

public:
    explicit CircleTransition(QObject* parent = nullptr);

protected:
    void buildOrder(QSize size, quint16* order) const override;
};
