#include "system/IdleRenewal.h"

#include <QTest>

#include <memory>
#include <vector>

class TestIdleRenewal final : public QObject
{
    Q_OBJECT

private slots:
    void boundFromArguments_data();
    void boundFromArguments();
    void dueOnceTheHeapHasGrown();
};

void TestIdleRenewal::boundFromArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<qint64>("bound"); // -1: no renewal
    const qint64 mb = 1024 * 1024;
    QTest::newRow("not asked") << QStringList{"corvana"} << qint64(-1);
    QTest::newRow("asked") << QStringList{"corvana", "--renew-when-idle"}
                           << IdleRenewal::kDefaultBoundMb * mb;
    QTest::newRow("its bound") << QStringList{"corvana", "--renew-when-idle=3"} << 3 * mb;
    QTest::newRow("the last one given")
        << QStringList{"corvana", "--renew-when-idle", "--renew-when-idle=0"} << qint64(0);
    QTest::newRow("no number") << QStringList{"corvana", "--renew-when-idle=x"} << qint64(-1);
    QTest::newRow("below nothing") << QStringList{"corvana", "--renew-when-idle=-1"} << qint64(-1);
    QTest::newRow("past any memory")
        << QStringList{"corvana", "--renew-when-idle=99999999999999"} << qint64(-1);
}

void TestIdleRenewal::boundFromArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(qint64, bound);
    const std::optional<qint64> read = IdleRenewal::boundFromArguments(arguments);
    QCOMPARE(read.value_or(-1), bound);
}

void TestIdleRenewal::dueOnceTheHeapHasGrown()
{
    IdleRenewal renewal(1024 * 1024);
    // The first end of a visit only notes the heap.
    QVERIFY(!renewal.dueAtIdle());
    QVERIFY(!renewal.dueAtIdle());
    std::vector<std::unique_ptr<char[]>> kept;
    for (int i = 0; i < 4096; ++i)
        kept.push_back(std::make_unique<char[]>(1000));
    QVERIFY(renewal.dueAtIdle());
}

QTEST_GUILESS_MAIN(TestIdleRenewal)
#include "tst_idlerenewal.moc"
