/*
 * Indexes a sweep order row by row: build radix-sorts each row's 16-bit orders together with their
 * columns and records where every high-byte bucket starts in that row. span then finds the pixels
 * whose order lies in a range by jumping to a bucket and scanning only inside it. The prefetch
 * methods read the same bucket table and arrays, so callers can warm rows ahead of span.
 */
#include "platform/RowOrderIndex.h"

#include <algorithm>
#include <array>

namespace {

// One pass of a radix sort on one byte of the order; fills `starts` with where
// each value of that byte begins.
void sortByByte(const quint16* orders, const quint16* positions, quint16* sortedOrders,
                quint16* sortedPositions, int count, int shift, quint32* starts)
{
    // at[v + 1] counts byte v; the prefix sums then make at[v] the number of values with a smaller
    // byte and at[256] the count. The scatter keeps equal bytes in their input order.
    std::array<quint32, 257> at{};
    for (int i = 0; i < count; ++i)
        ++at[((orders[i] >> shift) & 0xff) + 1];
    for (int b = 0; b < 256; ++b)
        at[b + 1] += at[b];
    std::copy(at.begin(), at.end(), starts);
    for (int i = 0; i < count; ++i) {
        const quint32 to = at[(orders[i] >> shift) & 0xff]++;
        sortedOrders[to] = orders[i];
        sortedPositions[to] = positions[i];
    }
}

} // namespace

void RowOrderIndex::build(const quint16* order, int width, int height)
{
    clear();
    // Columns are stored as quint16, so a row can hold at most 65536 of them; any bad size leaves
    // the index empty.
    if (width <= 0 || height <= 0 || width > 65536)
        return;
    const std::size_t size = static_cast<std::size_t>(width) * height;
    m_positions.resize(size);
    m_orders.resize(size);
    m_starts.resize(static_cast<std::size_t>(Buckets + 1) * height);
    std::vector<quint16> columns(static_cast<std::size_t>(width));
    std::vector<quint16> lowOrders(static_cast<std::size_t>(width));
    std::vector<quint16> lowPositions(static_cast<std::size_t>(width));
    std::array<quint32, 257> unused{};
    for (int x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] = static_cast<quint16>(x);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        // Low byte first, then high byte: because both passes are stable, each row ends fully
        // sorted by order, ties in column order, and the second pass's starts index the high-byte
        // buckets.
        sortByByte(order + row, columns.data(), lowOrders.data(), lowPositions.data(), width, 0,
                   unused.data());
        sortByByte(lowOrders.data(), lowPositions.data(), m_orders.data() + row,
                   m_positions.data() + row, width, 8,
                   m_starts.data() + static_cast<std::size_t>(y) * (Buckets + 1));
    }
    m_width = width;
    m_height = height;
}

void RowOrderIndex::clear()
{
    m_width = 0;
    m_height = 0;
    m_positions.clear();
    m_orders.clear();
    m_starts.clear();
}

int RowOrderIndex::lowerBound(int y, int value) const
{
    if (value <= 0)
        return 0;
    if (value > 0xffff)
        return m_width;
    const quint32* bucketStarts = m_starts.data() + static_cast<std::size_t>(y) * (Buckets + 1);
    // Example: value 0x1234 scans only bucket 0x12, from its start up to the start of bucket 0x13;
    // earlier buckets hold only smaller values, and later ones hold values of at least 0x1300.
    const int bucket = value >> 8;
    const quint16* orders = m_orders.data() + static_cast<std::size_t>(y) * m_width;
    int at = int(bucketStarts[bucket]);
    const int end = int(bucketStarts[bucket + 1]);
    while (at < end && orders[at] < value)
        ++at;
    return at;
}

RowOrderIndex::Span RowOrderIndex::span(int y, int low, int high) const
{
    const int first = lowerBound(y, low);
    // Needs a built index and y in [0, height); a high at or below low gives an empty span.
    const int last = std::max(first, lowerBound(y, high));
    const std::size_t row = static_cast<std::size_t>(y) * m_width;
    Span result;
    result.positions = m_positions.data() + row + first;
    result.orders = m_orders.data() + row + first;
    result.count = last - first;
    return result;
}

void RowOrderIndex::prefetchBuckets(int y, int low, int high) const
{
    if (y < 0 || y >= m_height)
        return;
    const quint32* bucketStarts = m_starts.data() + static_cast<std::size_t>(y) * (Buckets + 1);
    __builtin_prefetch(bucketStarts + (std::clamp(low, 0, 0xffff) >> 8));
    __builtin_prefetch(bucketStarts + (std::clamp(high, 0, 0xffff) >> 8) + 1);
}

void RowOrderIndex::prefetchSpan(int y, int low, int high) const
{
    if (y < 0 || y >= m_height)
        return;
    const quint32* bucketStarts = m_starts.data() + static_cast<std::size_t>(y) * (Buckets + 1);
    const std::size_t row = static_cast<std::size_t>(y) * m_width;
    const int first = int(bucketStarts[std::clamp(low, 0, 0xffff) >> 8]);
    const int last = int(bucketStarts[(std::clamp(high, 0, 0xffff) >> 8) + 1]);
    if (last <= first)
        return;
    // 32 quint16 values make 64 bytes. The last element is fetched as well, because the stride can
    // step past the line that holds the tail.
    for (int i = first; i < last; i += 32) {
        __builtin_prefetch(m_orders.data() + row + i);
        __builtin_prefetch(m_positions.data() + row + i);
    }
    __builtin_prefetch(m_orders.data() + row + last - 1);
    __builtin_prefetch(m_positions.data() + row + last - 1);
}
