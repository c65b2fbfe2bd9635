#pragma once

#include <QImage>
#include <QtGlobal>

// Scanline routines shared by the transition effects. Pixels are 32-bit
// (RGB32 or ARGB32_Premultiplied); an alpha of 0 keeps the old pixel and 256
// takes the new one.
namespace TransitionKernels {

// The two screens an effect works on, brought to one size and a 32-bit format.
class FrameInputs final
{
public:
    // Returns false for empty screens, leaving `out` null. Otherwise `out` has the
    // size and format of the old screen.
    bool prepare(const QImage& from, const QImage& to, QImage& out);
    const QImage& from() const { return *m_from; }
    const QImage& to() const { return *m_to; }

private:
    const QImage* m_from = nullptr;
    const QImage* m_to = nullptr;
    QImage m_fromCopy;
    QImage m_toCopy;
};

// Progress 0..1 as a whole alpha 0..256.
int alphaOf(double progress);

void copyFrame(const QImage& source, QImage& out);
void blendFrame(const QImage& from, const QImage& to, int alpha, QImage& out);

// Where a sweep stands. Orders are compared in halves (0..32767), so that the
// arithmetic fits 16-bit lanes: a pixel of order o takes the new screen with
// d = max(front - o / 2, 0) as alpha min(d * scale / 65536, 256), or with a hard
// edge alpha 256 when d > 0.
struct Sweep
{
    int front = 0;
    int scale = 0;
    bool hard = true;

    // The sweep at progress 0..1 with a soft band of `band` orders (0: a hard edge).
    static Sweep at(double progress, int band);
    int alpha(int order) const;
    // Orders from this one on still show the old screen (alpha 0).
    int firstOld() const;
    // Orders up to this one show the new screen (alpha 256); -1 when none does.
    int lastNew() const;
};

// Whether rows of this frame are written around the cache: a frame larger than the
// cache can hold next to the two screens gains from it, a small one loses.
bool streams(const QImage& out);
// Completes the rows written with `stream` on.
void endStreaming();

void copyRow(const quint32* source, quint32* out, int count, bool stream);
void blendRow(const quint32* from, const quint32* to, quint32* out, int count, int alpha,
              bool stream = false);
// Per-pixel alpha from each pixel's sweep order.
void blendRowSweep(const quint32* from, const quint32* to, quint32* out, const quint16* order,
                   const Sweep& sweep, int count, bool stream = false);
// Alpha `second` where `takeSecond` is all ones, `first` where it is 0.
void blendRowTwoAlphas(const quint32* from, const quint32* to, quint32* out,
                       const quint16* takeSecond, int first, int second, int count,
                       bool stream = false);
// The new pixel where `takeNew` is all ones, the old one where it is 0.
void selectRow(const quint32* from, const quint32* to, quint32* out, const quint32* takeNew,
               int count, bool stream = false);
// The new pixel where the bucket is below `below` (0..256), the old one elsewhere.
void selectRowBelow(const quint32* from, const quint32* to, quint32* out, const quint8* buckets,
                    int below, int count);
// Blends the pixels at `positions` by the sweep at their `orders`.
void blendPixels(const quint32* from, const quint32* to, quint32* out, const quint16* positions,
                 const quint16* orders, int count, const Sweep& sweep);
// Asks for the cache lines of `bytes` bytes from `data` ahead of their use.
void prefetch(const void* data, int bytes);
// Scales the colour channels by factor/256, keeping the alpha channel.
void shadeRow(const quint32* source, quint32* out, int count, int factor);

} // namespace TransitionKernels
