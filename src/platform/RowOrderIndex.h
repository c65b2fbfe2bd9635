#pragma once

#include <QtGlobal>

#include <vector>

// The pixels of each row sorted by their sweep order, so that the few pixels of a
// row that lie in the soft band can be found without looking at the others.
class RowOrderIndex final
{
public:
    struct Span
    {
        const quint16* positions = nullptr; // columns, in order of sweep
        const quint16* orders = nullptr;
        int count = 0;
    };

    // Takes a sweep order of width * height values, row by row.
    void build(const quint16* order, int width, int height);
    void clear();
    bool isEmpty() const { return m_width == 0; }

    // The pixels of row `y` whose order lies in [low, high).
    Span span(int y, int low, int high) const;
    // Fetches what span() reads, in two steps a few rows apart: the bucket
    // starts first, then the orders and columns that they point at.
    void prefetchBuckets(int y, int low, int high) const;
    void prefetchSpan(int y, int low, int high) const;

private:
    static constexpr int Buckets = 256; // by the high byte of the order

    int lowerBound(int y, int value) const;

    int m_width = 0;
    int m_height = 0;
    std::vector<quint16> m_positions;
    std::vector<quint16> m_orders;
    // Per row, where each bucket starts, and the row's width at the end.
    std::vector<quint32> m_starts;
};
