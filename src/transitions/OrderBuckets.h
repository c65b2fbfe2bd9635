#pragma once

#include <QtGlobal>

#include <vector>

// The pixels of a sweep order grouped by the high byte of their order (their
// bucket), then by row. A frame of a grainy order is selected old or new by
// bucket, and only the few buckets that the soft band touches are blended;
// their pixels are read one row after another, as the frame is composed.
class OrderBuckets final
{
public:
    static constexpr int Count = 256;

    struct Span
    {
        const quint16* positions = nullptr; // columns, from left to right
        const quint16* orders = nullptr;
        int count = 0;
    };

    // Takes a sweep order of width * height values, row by row.
    void build(const quint16* order, int width, int height);
    void clear();
    bool isEmpty() const { return m_width == 0; }

    // Each pixel's bucket, for the row.
    const quint8* bucketRow(int y) const;
    // The pixels of row `y` in `bucket`.
    Span span(int bucket, int y) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<quint8> m_buckets;
    std::vector<quint16> m_positions;
    std::vector<quint16> m_orders;
    // Where the pixels of each bucket and row start: bucket by bucket, row by row,
    // with one more entry at the end.
    std::vector<quint32> m_starts;
};
