#pragma once

#include "transitions/OrderBuckets.h"
#include "transitions/Transition.h"

#include <QSize>

#include <vector>

// An effect where each pixel switches from the old screen to the new one when
// the sweep passes its place in a sweep order (a map of 0..65535 per pixel,
// 0 switching first). The smoothing level widens a soft band behind the front,
// as a luma wipe: at progress p the front stands at p * (1 + softness) and a
// pixel of order o takes the new screen by (front - o) / softness, clamped.
class ThresholdTransition : public Transition
{
    Q_OBJECT

public:
    static constexpr int MaxSmoothing = 5;
    static constexpr int MaxOrder = 65535;

    int smoothing() const { return m_smoothing; }
    // 0 gives a hard edge; levels above 5 count as 5.
    void setSmoothing(int level);
    // Width of the soft band as a part of the whole sweep.
    double softness() const;

    void composeFrame(const QImage& from, const QImage& to, double progress,
                      QImage& out) const override;

protected:
    ThresholdTransition(int defaultDuration, int defaultSmoothing, QObject* parent);

    // Fills the sweep order of a frame of this size, row by row.
    virtual void buildOrder(QSize size, quint16* order) const = 0;
    // The sweep order must be built again (the shape changed).
    void invalidateOrder() { m_orderSize = QSize(); }

    // Maps values to 0..65535, the smallest to 0 and the largest to 65535.
    static void normalizeOrder(const std::vector<float>& values, quint16* order);

private:
    // Builds the sweep order and the blocks, the first one `firstBlock` pixels wide.
    void ensureOrder(QSize size, int firstBlock) const;
    // Whether every row holds at most two orders, laid out by one column pattern
    // (vertical bands); then fills the pattern and the orders of each row.
    bool findColumnPattern(int width, int height) const;

    int m_smoothing = 0;
    mutable QSize m_orderSize;
    mutable std::vector<quint16> m_order;
    mutable int m_firstBlock = 0;
    mutable std::vector<int> m_blockStarts;
    // Smallest and largest order of each block of a row, to copy whole blocks.
    mutable std::vector<quint16> m_blockMin;
    mutable std::vector<quint16> m_blockMax;
    mutable std::vector<quint32> m_row;
    // Rows of two orders: the first where the pattern is 0, the second where it is 1.
    mutable bool m_patterned = false;
    mutable std::vector<quint8> m_pattern;
    mutable std::vector<quint16> m_rowOrders;
    // Per block: 0 or 1 when the whole block has that pattern value, 2 when mixed.
    mutable std::vector<quint8> m_blockPattern;
    // All ones where the pattern is 1, and the reverse.
    mutable std::vector<quint32> m_takeSecond;
    mutable std::vector<quint32> m_takeFirst;
    mutable std::vector<quint16> m_takeSecondAlpha;
    // Built only for grainy orders, where whole blocks are rarely copied.
    mutable OrderBuckets m_buckets;
};
