#pragma once

#include "transitions/Transition.h"

// Fades the old screen into the new one.
class BlendTransition final : public Transition
{
    Q_OBJECT

public:
    explicit BlendTransition(QObject* parent = nullptr);

    void composeFrame(const QImage& from, const QImage& to, double progress,
                      QImage& out) const override;
};
