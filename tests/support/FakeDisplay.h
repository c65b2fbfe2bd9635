#pragma once

#include "core/DisplaySettings.h"

#include <QList>
#include <QSize>

// A display whose size and depth the test chooses, recording the changes asked.
class FakeDisplay final : public DisplaySettings
{
public:
    QSize size{1024, 768};
    int depth = 24;
    bool resolutionChanges = true;
    bool depthChanges = false;
    bool sizeLags = false; // like X, still reports the old size right after a change
    QList<QSize> resolutionsAsked;
    QList<int> depthsAsked;

    QSize screenSize() const override { return size; }
    int bitsPerPixel() const override { return depth; }
    bool setResolution(int width, int height) override
    {
        resolutionsAsked.append(QSize(width, height));
        if (resolutionChanges && !sizeLags)
            size = QSize(width, height);
        return resolutionChanges;
    }
    bool setColorDepth(int bits) override
    {
        depthsAsked.append(bits);
        return depthChanges;
    }
};
