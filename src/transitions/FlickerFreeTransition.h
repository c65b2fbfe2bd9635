#pragma once

#include "transitions/Transition.h"

// Replaces the screen at once: its duration stays 0 ms whatever is set.
class FlickerFreeTransition final : public Transition
{
    Q_OBJECT

public:
    explicit FlickerFreeTransition(QObject* parent = nullptr);

    void composeFrame(const QImage& from, const QImage& to, double progress,
                      QImage& out) const override;
};
