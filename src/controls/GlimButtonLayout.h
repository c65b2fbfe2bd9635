#pragma once

#include "controls/GlimButtonTypes.h"

#include <QPoint>
#include <QSize>

// What the bitmap button's layout depends on. The caption's measured extent
// (right and bottom edges of the measuring rectangle) comes from the caller,
// so the arithmetic needs no fonts and no widgets.
struct GlimLayoutInput
{
    int width = 0;
    int height = 0;
    TAlignment alignment = TAlignment::taCenter;
    TGlimButtonLayout layout = TGlimButtonLayout::blBitmapTop;
    QSize bitmapSize;          // empty when the button has no image
    bool popupMark = false;    // boPopupMark set and a drop-down menu assigned
    bool captionShown = false; // caption not empty and boIconOnly off
    QPoint captionExtent;      // measured right (x) and bottom (y) edges
    bool wordWrap = false;
};

// Where the image and the caption go inside the button.
struct GlimButtonLayout
{
    int imageX = 0;
    int imageY = 0;
    int textX = 0;
    int textY = 0;
    int tw = 0; // caption width, including the left text margin
    int th = 0; // caption height

    // Caption rectangle as left, top, right and bottom edges.
    int captionLeft() const { return textX; }
    int captionTop() const { return textY; }
    int captionRight() const { return textX + tw; }
    int captionBottom() const { return textY + th; }

    static GlimButtonLayout compute(const GlimLayoutInput& in);
};
