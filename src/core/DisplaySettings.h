#pragma once

#include <QSize>

// The primary display's mode, as the start-up checks see it. Tests give the
// checks their own implementation with any size and depth.
class DisplaySettings
{
public:
    virtual ~DisplaySettings() = default;
    virtual QSize screenSize() const = 0;
    virtual int bitsPerPixel() const = 0;
    // Both return true only when the change succeeded.
    virtual bool setResolution(int width, int height) = 0;
    virtual bool setColorDepth(int bitsPerPixel) = 0;
};
