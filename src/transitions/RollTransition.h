#pragma once

#include "transitions/Transition.h"

// The new screen unrolls downwards over the old one like a blind, the roll
// shaded as a cylinder at its lower edge.
class RollTransition final : public Transition
{
    Q_OBJECT

public:
    explicit RollTransition(QObject* parent = nullptr);

    // Height of the roll on the screen for a frame of this height.
    static int rollHeight(int frameHeight);
    // First row not yet covered by the unrolled part at this progress.
    static int rollTop(int frameHeight, double progress);

    void composeFrame(const QImage& from, const QImage& to, double progress,
                      QImage& out) const override;
};
