/*
 * Checks RowOrderIndex over a grid of 16-bit orders, two rows of eight, by comparing each span it
 * returns with a plain scan of the same row. For a range [low, high), the span's positions must be
 * exactly the columns whose order lies in it. The span's orders must also be non-decreasing, each
 * equal to the grid's value at its column. build() comes before span() and the prefetch calls; a
 * width of zero, or clear() after a build, leaves the index empty.
 */
#include "platform/RowOrderIndex.h"

#include <QTest>

#include <algorithm>
#include <vector>

class TestRowOrderIndex final : public QObject
{
    Q_OBJECT

private slots:
    void spans_data();
    void spans();
    void emptyAndCleared();
};

namespace {

// Two rows; orders that share a high byte, sit on bucket edges and repeat.
const std::vector<quint16> Orders{
    300, 5, 65535, 256,   255,   0, 300, 511, //
    7,   7, 7,     40000, 65534, 1, 256, 255,
};
constexpr int Width = 8;

} // namespace

void TestRowOrderIndex::spans_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("whole row") << 0 << 0 << 65536;
    // Bounds outside 0..65535 are passed as they are; the scan then expects every column of row 1.
    QTest::newRow("below zero and past the top") << 1 << -5 << 70000;
    QTest::newRow("one bucket") << 0 << 256 << 512;
    // In row 0 this takes the 255 and the 256 on either side of the 256 edge, and nothing else.
    QTest::newRow("bucket edge") << 0 << 255 << 257;
    QTest::newRow("repeated order") << 1 << 7 << 8;
    QTest::newRow("nothing between") << 1 << 8 << 255;
    QTest::newRow("empty range") << 0 << 300 << 300;
    // Empty and reversed ranges both expect no positions, since no order satisfies low <= order <
    // high.
    QTest::newRow("reversed range") << 0 << 400 << 10;
    QTest::newRow("top order") << 0 << 65535 << 65536;
    QTest::newRow("across buckets") << 1 << 2 << 40001;
}

void TestRowOrderIndex::spans()
{
    QFETCH(int, row);
    QFETCH(int, low);
    QFETCH(int, high);
    RowOrderIndex index;
    index.build(Orders.data(), Width, 2);
    QVERIFY(!index.isEmpty());
    const auto span = index.span(row, low, high);
    std::vector<int> expected;
    for (int x = 0; x < Width; ++x) {
        const int order = Orders[std::size_t(row * Width + x)];
        if (order >= low && order < high)
            expected.push_back(x);
    }
    std::vector<int> got;
    for (int i = 0; i < span.count; ++i) {
        const int x = span.positions[i];
        got.push_back(x);
        QCOMPARE(int(span.orders[i]), int(Orders[std::size_t(row * Width + x)]));
        if (i > 0)
            QVERIFY(span.orders[i - 1] <= span.orders[i]);
    }
    // The span is ordered by order rather than column, so its positions are sorted before matching
    // the scan, which runs in column order.
    std::sort(got.begin(), got.end());
    QCOMPARE(got, expected);
    // Fetching ahead reads nothing it should not, past the last row too.
    index.prefetchBuckets(row + 5, low, high);
    index.prefetchSpan(row, low, high);
}

void TestRowOrderIndex::emptyAndCleared()
{
    RowOrderIndex index;
    QVERIFY(index.isEmpty());
    index.build(Orders.data(), 0, 2);
    QVERIFY(index.isEmpty());
    index.build(Orders.data(), Width, 2);
    index.clear();
    QVERIFY(index.isEmpty());
}

QTEST_GUILESS_MAIN(TestRowOrderIndex)
#include "tst_roworderindex.moc"
