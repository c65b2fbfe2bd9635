#pragma once

#include <QImage>

class QVideoFrame;

// The picture of a video frame, for a display that paints frames itself.
// Frames in 4:2:2 planar YUV, which some decoders of old codecs (Sorenson
// Video) hand over, are made 4:2:0 first: Qt 6.4 writes past the end of the
// picture when it converts them, and the heap is corrupted.
QImage videoFrameImage(const QVideoFrame& frame);
