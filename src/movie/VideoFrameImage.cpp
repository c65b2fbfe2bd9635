#include "movie/VideoFrameImage.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <cstring>

namespace {

// Copies rows of a plane, every step-th row of the source, no wider than
// either row.
void copyRows(QVideoFrame& target, const QVideoFrame& source, int plane, int rows, int step,
              int width)
{
    const int bytes = std::min({width, target.bytesPerLine(plane), source.bytesPerLine(plane)});
    for (int row = 0; row < rows; ++row)
        std::memcpy(target.bits(plane) + row * target.bytesPerLine(plane),
                    source.bits(plane) + step * row * source.bytesPerLine(plane), bytes);
}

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
    copyRows(target, source, 0, height, 1, width);
    copyRows(target, source, 1, (height + 1) / 2, 2, (width + 1) / 2);
    copyRows(target, source, 2, (height + 1) / 2, 2, (width + 1) / 2);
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
