/*
 * Counting-sorts a sweep order's pixels by bucket (order >> 8), then by row, so each bucket's
 * pixels in a row sit together with their columns and orders. build counts, prefix-sums m_starts,
 * then places; span and bucketRow are valid only after a build.
 */
#include "transitions/OrderBuckets.h"

void OrderBuckets::build(const quint16* order, int width, int height)
{
    clear();
    // Columns are stored as quint16, so wider frames are refused, leaving the buckets empty.
    if (width <= 0 || height <= 0 || width > 65536)
        return;
    const std::size_t size = std::size_t(width) * height;
    const std::size_t groups = std::size_t(Count) * height;
    m_buckets.resize(size);
    m_positions.resize(size);
    m_orders.resize(size);
    m_starts.assign(groups + 1, 0);
    for (std::size_t i = 0; i < size; ++i) {
        const int bucket = order[i] >> 8;
        m_buckets[i] = static_cast<quint8>(bucket);
        // Counts land one slot ahead, so the prefix sum below turns them into start offsets.
        ++m_starts[std::size_t(bucket) * height + i / width + 1];
    }
    for (std::size_t g = 0; g < groups; ++g)
        m_starts[g + 1] += m_starts[g];
    std::vector<quint32> next(m_starts.begin(), m_starts.end() - 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            // Placing pixels in row order keeps each span's columns ascending.
            const quint32 at = next[std::size_t(m_buckets[i]) * height + y]++;
            m_positions[at] = static_cast<quint16>(x);
            m_orders[at] = order[i];
        }
    }
    m_width = width;
    m_height = height;
}

void OrderBuckets::clear()
{
    m_width = 0;
    m_height = 0;
    m_buckets.clear();
    m_positions.clear();
    m_orders.clear();
    m_starts.clear();
}

const quint8* OrderBuckets::bucketRow(int y) const
{
    return m_buckets.data() + std::size_t(y) * m_width;
}

OrderBuckets::Span OrderBuckets::span(int bucket, int y) const
{
    const std::size_t group = std::size_t(bucket) * m_height + y;
    const quint32 first = m_starts[group];
    Span result;
    result.positions = m_positions.data() + first;
    result.orders = m_orders.data() + first;
    result.count = int(m_starts[group + 1] - first);
    return result;
}
