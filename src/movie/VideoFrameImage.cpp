#include "movie/VideoFrameImage.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <cstring>

namespace {

// The same frame as 4:2:0 planar YUV: the luma as it is, every other row of
// the chroma planes.
QVideoFrame asYuv420(const QVideoFrame& frame)
{
    QVideoFrame source(frame);
    if (!source.map(QVideoFrame::ReadOnly))
        return {};
    const QVideoFrameFormat from = frame.surfaceFormat();
    QVideoFrameFormat to(frame.size(), QVideoFrameFormat::Format_YUV420P);
    to.setColorSpace(from.colorSpace());
    to.setColorRange(from.colorRange());
    to.setColorTransfer(from.colorTransfer());
    QVideoFrame target(to);
    if (!target.map(QVideoFrame::WriteOnly)) {
        source.unmap();
        return {};
    }
    const int width = frame.width();
    const int height = frame.height();
    for (int row = 0; row < height; ++row)
        std::memcpy(target.bits(0) + row * target.bytesPerLine(0),
                    source.bits(0) + row * source.bytesPerLine(0),
                    std::min(width, source.bytesPerLine(0)));
    const int chromaWidth = (width + 1) / 2;
    for (int plane = 1; plane <= 2; ++plane) {
        for (int row = 0; row < (height + 1) / 2; ++row)
            std::memcpy(target.bits(plane) + row * target.bytesPerLine(plane),
                        source.bits(plane) + 2 * row * source.bytesPerLine(plane),
                        std::min(chromaWidth, source.bytesPerLine(plane)));
    }
    target.unmap();
    source.unmap();
    return target;
}

} // namespace

QImage videoFrameImage(const QVideoFrame& frame)
{
    if (frame.pixelFormat() != QVideoFrameFormat::Format_YUV422P)
        return frame.toImage();
    const QVideoFrame converted = asYuv420(frame);
    return converted.isValid() ? converted.toImage() : QImage();
}
