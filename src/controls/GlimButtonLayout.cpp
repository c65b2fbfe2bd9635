/*
 * Places the image and the caption inside the button from sizes alone, with no fonts or widgets.
 * Without an image, the caption (plus 10 pixels when a drop-down mark is shown) is centred
 * vertically and aligned horizontally. With an image, the chosen layout stacks the two, sets them
 * side by side, or leaves the image at 0,0 under a caption placed on its own. The caption width is
 * first capped at the button width less 4, and a wrapped caption is also kept 5 pixels from the
 * right edge.
 */
#include "controls/GlimButtonLayout.h"

#include <algorithm>

namespace {

// Places an extent of the given width by alignment, 3 pixels from the edges.
int alignedX(TAlignment alignment, int width, int extent)
{
    // For width 50 and extent 30: left gives 3, right gives 17 and centre gives 10.
    switch (alignment) {
    case TAlignment::taLeftJustify:
        return 3;
    case TAlignment::taRightJustify:
        return width - extent - 3;
    case TAlignment::taCenter:
        break;
    }
    return (width - extent) / 2;
}

} // namespace

GlimButtonLayout GlimButtonLayout::compute(const GlimLayoutInput& in)
{
    const int w = in.width;
    const int h = in.height;
    GlimButtonLayout r;

    // The 2-pixel gap between image and caption exists only when a caption is shown.
    int gap = 0;
    if (in.captionShown) {
        gap = 2;
        r.tw = in.captionExtent.x();
        r.th = in.captionExtent.y();
    }
    r.tw = std::min(r.tw, w - 4);

    const bool hasBitmap = !in.bitmapSize.isEmpty();
    // The drop-down mark's 10 pixels count as part of the image's width, so the image and the mark
    // are aligned together.
    const int bw = (hasBitmap ? in.bitmapSize.width() : 0) + (in.popupMark ? 10 : 0);
    const int bh = hasBitmap ? in.bitmapSize.height() : 0;

    if (!hasBitmap) {
        int extent = r.tw;
        if (in.popupMark) {
            extent = r.tw + 10;
            // The text keeps room for the mark: at most the width less 14.
            r.tw = std::min(r.tw, w - 14);
        }
        r.textY = (h - r.th) / 2;
        r.textX = alignedX(in.alignment, w, extent);
    } else {
        switch (in.layout) {
        case TGlimButtonLayout::blBitmapTop:
        case TGlimButtonLayout::blBitmapBottom:
            if (in.layout == TGlimButtonLayout::blBitmapTop) {
                // With height 40, a 16-pixel image and a caption 13 high: (40 - 31) / 2 = 4, so
                // the image starts at 4 and the caption at 4 + 16 + 2 = 22.
                r.imageY = (h - (bh + r.th + gap)) / 2;
                r.textY = r.imageY + bh + gap;
            } else {
                r.textY = (h - (bh + r.th + gap)) / 2;
                r.imageY = r.textY + r.th + gap;
            }
            r.imageX = alignedX(in.alignment, w, bw);
            r.textX = alignedX(in.alignment, w, r.tw);
            break;
        case TGlimButtonLayout::blBitmapLeft:
        case TGlimButtonLayout::blBitmapRight: {
            // Side by side the pair must fit in width - 4. Width 80, image 16, caption 70 and gap
            // 2 need 88 > 76, so the caption shrinks to 58; centred, the image starts at 2 and the
            // caption at 20.
            if (bw + r.tw + gap > w - 4)
                r.tw = w - 4 - gap - bw;
            r.imageY = (h - bh) / 2;
            r.textY = (h - r.th) / 2;
            const bool left = in.layout == TGlimButtonLayout::blBitmapLeft;
            // The first item is the one nearer the left edge.
            const int firstW = left ? bw : r.tw;
            const int secondW = left ? r.tw : bw;
            int firstX = 0;
            int secondX = 0;
            switch (in.alignment) {
            case TAlignment::taLeftJustify:
                firstX = 3;
                secondX = 3 + firstW + gap;
                break;
            case TAlignment::taRightJustify:
                secondX = w - secondW - 3;
                firstX = secondX - firstW - gap;
                break;
            case TAlignment::taCenter:
                firstX = (w - (bw + r.tw + gap)) / 2;
                secondX = firstX + firstW + gap;
                break;
            }
            r.imageX = left ? firstX : secondX;
            r.textX = left ? secondX : firstX;
            break;
        }
        case TGlimButtonLayout::blBitmapUnder:
            // The image keeps position 0,0.
            r.textY = (h - r.th) / 2;
            r.textX = alignedX(in.alignment, w, r.tw);
            break;
        }
    }

    // A wrapped caption must end at least 5 pixels inside the right edge.
    if (in.wordWrap && r.textX + r.tw > w - 5)
        r.tw = w - r.textX - 5;
    return r;
}
