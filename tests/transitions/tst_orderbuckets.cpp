#include "transitions/OrderBuckets.h"

#include <QTest>

#include <vector>

class TestOrderBuckets final : public QObject
{
    Q_OBJECT

private slots:
    void everyPixelInItsBucketAndRow();
    void emptyAndCleared();
};

namespace {

// Two rows; orders that share a high byte, sit on bucket edges and repeat.
const std::vector<quint16> Orders{
    300, 5, 65535, 256,   255,   0, 300, 511, //
    7,   7, 7,     40000, 65534, 1, 256, 255,
};
constexpr int Width = 8;
constexpr int Height = 2;

} // namespace

void TestOrderBuckets::everyPixelInItsBucketAndRow()
{
    OrderBuckets buckets;
    buckets.build(Orders.data(), Width, Height);
    QVERIFY(!buckets.isEmpty());
    int seen = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x)
            QCOMPARE(int(buckets.bucketRow(y)[x]), Orders[std::size_t(y * Width + x)] >> 8);
        for (int bucket = 0; bucket < OrderBuckets::Count; ++bucket) {
            std::vector<int> expected;
            for (int x = 0; x < Width; ++x)
                if (Orders[std::size_t(y * Width + x)] >> 8 == bucket)
                    expected.push_back(x);
            const auto span = buckets.span(bucket, y);
            std::vector<int> got;
            for (int i = 0; i < span.count; ++i) {
                got.push_back(span.positions[i]);
                QCOMPARE(span.orders[i], Orders[std::size_t(y * Width + span.positions[i])]);
            }
            QCOMPARE(got, expected); // left to right
            seen += span.count;
        }
    }
    QCOMPARE(seen, Width * Height);
}

void TestOrderBuckets::emptyAndCleared()
{
    OrderBuckets buckets;
    QVERIFY(buckets.isEmpty());
    buckets.build(Orders.data(), 0, Height);
    QVERIFY(buckets.isEmpty());
    buckets.build(Orders.data(), Width, Height);
    buckets.clear();
    QVERIFY(buckets.isEmpty());
}

QTEST_GUILESS_MAIN(TestOrderBuckets)
#include "tst_orderbuckets.moc"
