/*
 * Composes the frames of a threshold sweep: each pixel has a 16-bit order from buildOrder, and at
 * a given progress the pixels at or below the band's low end show the new image, those at or past
 * its high end the old one, and those inside it a blend. ensureOrder caches the order for a frame
 * size and first block width, along with the smallest and largest order of each block of columns
 * in every row. composeFrame classifies blocks with these and hands runs of like blocks to
 * TransitionKernels as copies or blends.
 */
#include "platform/ThresholdTransition.h"

#include "platform/TransitionKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int BlockWidth = 32;
constexpr int CacheLine = 64;
// Level 1 gives a narrow band, level 5 a band of a tenth of the sweep.
constexpr double SoftnessPerLevel = 0.02;

enum class Run
{
    Old,
    New,
    Mixed
};

} // namespace

ThresholdTransition::ThresholdTransition(int defaultDuration, int defaultSmoothing, QObject* parent)
    : Transition(parent)
{
    setDuration(defaultDuration);
    setSmoothing(defaultSmoothing);
}

void ThresholdTransition::setSmoothing(int level)
{
    m_smoothing = std::clamp(level, 0, MaxSmoothing);
}

double ThresholdTransition::softness() const
{
    return m_smoothing * SoftnessPerLevel;
}

void ThresholdTransition::normalizeOrder(const std::vector<float>& values, quint16* order)
{
    if (values.empty())
        return;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const float low = *lo;
    const float range = *hi - low;
    // When all values are equal the scale is 0 and every order is 0; otherwise the smallest value
    // maps to 0 and the largest to MaxOrder, linearly, rounded and clamped.
    const float scale = range > 0 ? MaxOrder / range : 0.0f;
    for (std::size_t i = 0; i < values.size(); ++i)
        order[i] = static_cast<quint16>(
            std::clamp<long>(std::lround((values[i] - low) * scale), 0, MaxOrder));
}

void ThresholdTransition::ensureOrder(QSize size, int firstBlock) const
{
    // The order is rebuilt only when the size changes; a new firstBlock recomputes just the block
    // bounds and their extremes.
    if (size == m_orderSize && firstBlock == m_firstBlock)
        return;
    const int width = size.width();
    const int height = size.height();
    if (size != m_orderSize) {
        m_order.assign(static_cast<std::size_t>(width) * height, 0);
        buildOrder(size, m_order.data());
    }
    m_blockStarts.clear();
    // The first block ends at firstBlock, the rest are BlockWidth wide, and the last is cut at the
    // width. Width 100 with firstBlock 8 gives bounds 0, 8, 40, 72, 100: four blocks.
    for (int x = 0; x < width; x = x == 0 ? firstBlock : x + BlockWidth)
        m_blockStarts.push_back(x);
    m_blockStarts.push_back(width);
    const int blocks = int(m_blockStarts.size()) - 1;
    m_blockMin.assign(static_cast<std::size_t>(blocks) * height, 0);
    m_blockMax.assign(static_cast<std::size_t>(blocks) * height, 0);
    for (int y = 0; y < height; ++y) {
        const quint16* row = m_order.data() + static_cast<std::size_t>(y) * width;
        for (int b = 0; b < blocks; ++b) {
            const auto [lo, hi] =
                std::minmax_element(row + m_blockStarts[b], row + m_blockStarts[b + 1]);
            m_blockMin[static_cast<std::size_t>(y) * blocks + b] = *lo;
            m_blockMax[static_cast<std::size_t>(y) * blocks + b] = *hi;
        }
    }
    m_orderSize = size;
    m_firstBlock = firstBlock;
}

void ThresholdTransition::composeFrame(const QImage& from, const QImage& to, double progress,
                                       QImage& out) const
{
    TransitionKernels::FrameInputs in;
    if (!in.prepare(from, to, out))
        return;
    progress = std::clamp(progress, 0.0, 1.0);
    // At either end of the sweep no order is needed: the frame is a copy of one image.
    if (progress <= 0.0) {
        TransitionKernels::copyFrame(in.from(), out);
        return;
    }
    if (progress >= 1.0) {
        TransitionKernels::copyFrame(in.to(), out);
        return;
    }
    const int width = out.width();
    const int height = out.height();
    // A large frame is written around the cache. When every row starts at the same
    // place in a cache line, blocks are laid on whole cache lines and rows are written
    // in place; otherwise each row is composed in a small buffer and then written in
    // one go, since streaming short runs that share cache lines is slow.
    const bool stream = TransitionKernels::streams(out);
    // A bytesPerLine that is a multiple of 64 puts every row at the same offset within a cache
    // line as the first row.
    const bool inPlace = !stream || out.bytesPerLine() % CacheLine == 0;
    int firstBlock = BlockWidth;
    if (stream && inPlace) {
        const int misaligned = int(reinterpret_cast<quintptr>(out.constBits()) % CacheLine);
        if (misaligned != 0)
            firstBlock = (CacheLine - misaligned) / 4;
    }
    ensureOrder(out.size(), firstBlock);
    const auto sweep = TransitionKernels::Sweep::at(
        progress, static_cast<int>(std::lround(softness() * (MaxOrder + 1))));
    const int firstOld = sweep.firstOld();
    const int lastNew = sweep.lastNew();
    const int blocks = int(m_blockStarts.size()) - 1;
    m_row.resize(inPlace ? 0 : width);
    const bool direct = stream && inPlace; // runs streamed straight to the frame
    for (int y = 0; y < height; ++y) {
        const auto* oldRow = reinterpret_cast<const quint32*>(in.from().constScanLine(y));
        const auto* newRow = reinterpret_cast<const quint32*>(in.to().constScanLine(y));
        auto* outRow = reinterpret_cast<quint32*>(out.scanLine(y));
        quint32* target = inPlace ? outRow : m_row.data();
        const quint16* orderRow = m_order.data() + static_cast<std::size_t>(y) * width;
        const quint16* minRow = m_blockMin.data() + static_cast<std::size_t>(y) * blocks;
        const quint16* maxRow = m_blockMax.data() + static_cast<std::size_t>(y) * blocks;
        auto kindOf = [&](int b) {
            // A block whose smallest order is at or past firstOld is wholly old, and one whose
            // largest order is at or before lastNew is wholly new; any other block needs the
            // per-pixel blend.
            if (minRow[b] >= firstOld)
                return Run::Old;
            if (maxRow[b] <= lastNew)
                return Run::New;
            return Run::Mixed;
        };
        int b = 0;
        while (b < blocks) {
            const Run kind = kindOf(b);
            int e = b + 1;
            // Adjacent blocks of the same kind are merged, so each run takes one kernel call.
            while (e < blocks && kindOf(e) == kind)
                ++e;
            const int start = m_blockStarts[b];
            const int count = m_blockStarts[e] - start;
            switch (kind) {
            case Run::Old:
                TransitionKernels::copyRow(oldRow + start, target + start, count, direct);
                break;
            case Run::New:
                TransitionKernels::copyRow(newRow + start, target + start, count, direct);
                break;
            case Run::Mixed:
                TransitionKernels::blendRowSweep(oldRow + start, newRow + start, target + start,
                                                 orderRow + start, sweep, count, direct);
                break;
            }
            b = e;
        }
        if (!inPlace)
            TransitionKernels::copyRow(target, outRow, width, true);
    }
    // Streaming is closed once, after every row.
    if (stream)
        TransitionKernels::endStreaming();
}
