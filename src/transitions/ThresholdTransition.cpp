#include "transitions/ThresholdTransition.h"

#include "transitions/TransitionKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int BlockWidth = 32;
constexpr int CacheLine = 64;
// Level 1 gives a narrow band, level 5 a band of a tenth of the sweep.
constexpr double SoftnessPerLevel = 0.02;
constexpr int FullAlpha = 256;
constexpr quint8 MixedPattern = 2;
// A block whose orders spread wider than this is unlikely ever to be copied whole.
constexpr int SpreadBlockRange = 4096;
// Rows with at most one pixel in this many in the soft band take the select path.
constexpr int SparseBandShare = 8;
// Rows ahead whose pixels in short mixed runs are fetched before their turn.
constexpr int PrefetchRows = 2;
constexpr int PrefetchRunLimit = 1024;

enum class Run
{
    Old,
    New,
    Mixed,
    Select, // each pixel wholly old or new
    Blend   // alphas of the row's two orders
};

Run runOf(int alpha)
{
    if (alpha <= 0)
        return Run::Old;
    return alpha >= FullAlpha ? Run::New : Run::Blend;
}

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
    const float scale = range > 0 ? MaxOrder / range : 0.0f;
    for (std::size_t i = 0; i < values.size(); ++i)
        order[i] = static_cast<quint16>(
            std::clamp<long>(std::lround((values[i] - low) * scale), 0, MaxOrder));
}

void ThresholdTransition::ensureOrder(QSize size, int firstBlock) const
{
    if (size == m_orderSize && firstBlock == m_firstBlock)
        return;
    const int width = size.width();
    const int height = size.height();
    if (size != m_orderSize) {
        m_buckets.clear();
        m_order.assign(static_cast<std::size_t>(width) * height, 0);
        buildOrder(size, m_order.data());
        m_patterned = findColumnPattern(width, height);
    }
    m_blockStarts.clear();
    for (int x = 0; x < width; x = x == 0 ? firstBlock : x + BlockWidth)
        m_blockStarts.push_back(x);
    m_blockStarts.push_back(width);
    const int blocks = int(m_blockStarts.size()) - 1;
    m_orderSize = size;
    m_firstBlock = firstBlock;
    if (m_patterned) {
        m_blockPattern.assign(static_cast<std::size_t>(blocks), 0);
        for (int b = 0; b < blocks; ++b) {
            const auto [lo, hi] = std::minmax_element(m_pattern.begin() + m_blockStarts[b],
                                                      m_pattern.begin() + m_blockStarts[b + 1]);
            m_blockPattern[static_cast<std::size_t>(b)] = *lo == *hi ? *lo : MixedPattern;
        }
        m_blockMin.clear();
        m_blockMax.clear();
        return;
    }
    m_blockMin.assign(static_cast<std::size_t>(blocks) * height, 0);
    m_blockMax.assign(static_cast<std::size_t>(blocks) * height, 0);
    std::size_t spread = 0;
    for (int y = 0; y < height; ++y) {
        const quint16* row = m_order.data() + static_cast<std::size_t>(y) * width;
        for (int b = 0; b < blocks; ++b) {
            const auto [lo, hi] =
                std::minmax_element(row + m_blockStarts[b], row + m_blockStarts[b + 1]);
            m_blockMin[static_cast<std::size_t>(y) * blocks + b] = *lo;
            m_blockMax[static_cast<std::size_t>(y) * blocks + b] = *hi;
            if (*hi - *lo > SpreadBlockRange)
                ++spread;
        }
    }
    // A grainy order (a noise mask) leaves hardly a block to copy whole: such frames
    // are selected by bucket, and only the buckets of the soft band are blended.
    if (m_buckets.isEmpty() && spread * 2 > static_cast<std::size_t>(blocks) * height)
        m_buckets.build(m_order.data(), width, height);
}

bool ThresholdTransition::findColumnPattern(int width, int height) const
{
    m_pattern.clear();
    m_rowOrders.clear();
    m_takeFirst.clear();
    m_takeSecond.clear();
    m_takeSecondAlpha.clear();
    if (width <= 0 || height <= 0)
        return false;
    const quint16* first = m_order.data();
    // The first column of the second kind, or `width` when the first row holds one order.
    int second = 0;
    while (second < width && first[second] == first[0])
        ++second;
    m_pattern.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        if (first[x] != first[0] && first[x] != first[second])
            return false;
        m_pattern[static_cast<std::size_t>(x)] = first[x] == first[0] ? 0 : 1;
    }
    m_rowOrders.resize(static_cast<std::size_t>(height) * 2);
    for (int y = 0; y < height; ++y) {
        const quint16* row = m_order.data() + static_cast<std::size_t>(y) * width;
        const quint16 orders[2] = {row[0], second < width ? row[second] : row[0]};
        for (int x = 0; x < width; ++x) {
            if (row[x] != orders[m_pattern[static_cast<std::size_t>(x)]])
                return false;
        }
        m_rowOrders[static_cast<std::size_t>(y) * 2] = orders[0];
        m_rowOrders[static_cast<std::size_t>(y) * 2 + 1] = orders[1];
    }
    m_takeFirst.resize(static_cast<std::size_t>(width));
    m_takeSecond.resize(static_cast<std::size_t>(width));
    m_takeSecondAlpha.resize(static_cast<std::size_t>(width));
    for (std::size_t x = 0; x < m_pattern.size(); ++x) {
        m_takeSecond[x] = m_pattern[x] ? 0xffffffffu : 0u;
        m_takeSecondAlpha[x] = m_pattern[x] ? 0xffffu : 0u;
        m_takeFirst[x] = ~m_takeSecond[x];
    }
    return true;
}

void ThresholdTransition::composeFrame(const QImage& from, const QImage& to, double progress,
                                       QImage& out) const
{
    TransitionKernels::FrameInputs in;
    if (!in.prepare(from, to, out))
        return;
    progress = std::clamp(progress, 0.0, 1.0);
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
    const bool sparse = !m_buckets.isEmpty();
    // Buckets below the first of the band are wholly new, those past the last wholly old.
    const int firstBand = std::clamp((lastNew + 1) >> 8, 0, OrderBuckets::Count);
    const int lastBand =
        firstOld <= 0 ? -1 : std::min((firstOld - 1) >> 8, OrderBuckets::Count - 1);
    m_row.resize(inPlace ? 0 : width);
    const bool direct = stream && inPlace; // runs streamed straight to the frame
    const uchar* oldBits = in.from().constBits();
    const uchar* newBits = in.to().constBits();
    uchar* outBits = out.bits();
    const qsizetype oldLine = in.from().bytesPerLine();
    const qsizetype newLine = in.to().bytesPerLine();
    const qsizetype outLine = out.bytesPerLine();
    for (int y = 0; y < height; ++y) {
        const auto* oldRow = reinterpret_cast<const quint32*>(oldBits + y * oldLine);
        const auto* newRow = reinterpret_cast<const quint32*>(newBits + y * newLine);
        auto* outRow = reinterpret_cast<quint32*>(outBits + y * outLine);
        const quint16* orderRow = m_order.data() + static_cast<std::size_t>(y) * width;
        if (sparse) {
            int band = 0;
            for (int bucket = firstBand; bucket <= lastBand; ++bucket)
                band += m_buckets.span(bucket, y).count;
            if (band * SparseBandShare <= width) {
                // Written through the cache, since the band pixels are touched up after.
                TransitionKernels::selectRowBelow(oldRow, newRow, outRow, m_buckets.bucketRow(y),
                                                  firstBand, width);
                for (int bucket = firstBand; bucket <= lastBand; ++bucket) {
                    const auto pixels = m_buckets.span(bucket, y);
                    TransitionKernels::blendPixels(oldRow, newRow, outRow, pixels.positions,
                                                   pixels.orders, pixels.count, sweep);
                }
                continue;
            }
        }
        quint32* target = inPlace ? outRow : m_row.data();
        const quint16* minRow =
            m_patterned ? nullptr : m_blockMin.data() + static_cast<std::size_t>(y) * blocks;
        const quint16* maxRow =
            m_patterned ? nullptr : m_blockMax.data() + static_cast<std::size_t>(y) * blocks;
        int firstAlpha = 0;
        int secondAlpha = 0;
        if (m_patterned) {
            firstAlpha = sweep.alpha(m_rowOrders[static_cast<std::size_t>(y) * 2]);
            secondAlpha = sweep.alpha(m_rowOrders[static_cast<std::size_t>(y) * 2 + 1]);
        }
        auto kindOf = [&](int b) {
            if (m_patterned) {
                const quint8 pattern = m_blockPattern[static_cast<std::size_t>(b)];
                if (pattern != MixedPattern)
                    return runOf(pattern ? secondAlpha : firstAlpha);
                if (firstAlpha == secondAlpha)
                    return runOf(firstAlpha);
                const Run first = runOf(firstAlpha);
                const Run second = runOf(secondAlpha);
                return first != Run::Blend && second != Run::Blend ? Run::Select : Run::Blend;
            }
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
                // The hardware does not see short runs coming: a shape's edge moves
                // little from row to row, so the rows below are fetched now.
                if (count <= PrefetchRunLimit && y + PrefetchRows < height) {
                    TransitionKernels::prefetch(oldBits + (y + PrefetchRows) * oldLine + start * 4,
                                                count * 4);
                    TransitionKernels::prefetch(newBits + (y + PrefetchRows) * newLine + start * 4,
                                                count * 4);
                    TransitionKernels::prefetch(orderRow + PrefetchRows * width + start, count * 2);
                }
                TransitionKernels::blendRowSweep(oldRow + start, newRow + start, target + start,
                                                 orderRow + start, sweep, count, direct);
                break;
            case Run::Select:
                TransitionKernels::selectRow(
                    oldRow + start, newRow + start, target + start,
                    (secondAlpha > 0 ? m_takeSecond : m_takeFirst).data() + start, count, direct);
                break;
            case Run::Blend:
                TransitionKernels::blendRowTwoAlphas(oldRow + start, newRow + start, target + start,
                                                     m_takeSecondAlpha.data() + start, firstAlpha,
                                                     secondAlpha, count, direct);
                break;
            }
            b = e;
        }
        if (!inPlace)
            TransitionKernels::copyRow(target, outRow, width, true);
    }
    if (stream)
        TransitionKernels::endStreaming();
}
