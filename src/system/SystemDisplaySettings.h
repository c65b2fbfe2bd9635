#pragma once

#include "core/DisplaySettings.h"

// The primary display of this computer. The resolution changes through
// XRandR on X11 when the display offers a mode of that size; the change stays
// after the program ends. Elsewhere (Wayland, offscreen) it fails. The colour
// depth of a running X11 server cannot change, so that change always fails.
class SystemDisplaySettings final : public DisplaySettings
{
public:
    QSize screenSize() const override;
    int bitsPerPixel() const override;
    bool setResolution(int width, int height) override;
    bool setColorDepth(int bitsPerPixel) override;
};
