// The watch of a visit left alone, on its own: one second of quiet, a
// countdown of two, and the program's answer to "may the visit end now?".

#include "visit/IdleWatch.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestIdleWatch final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void neverWithoutAVisitor_data();
    void neverWithoutAVisitor();
    void countdownThenEnd();
    void resumeKeepsTheVisit();
    void busyProgramWaits();
    void leavingTheVisitWithdraws();

private:
    // Made afresh in init for every test, so no timer or state carries over between tests.
    std::unique_ptr<IdleWatch> m_watch;
    // Returned by the watch's may-end callback; tests flip it to play a busy program.
    bool m_mayEnd = true;
};

void TestIdleWatch::init()
{
    // The flag is reset before the new watch is built, because the callback reads it through this
    // pointer.
    m_mayEnd = true;
    m_watch = std::make_unique<IdleWatch>();
    // One second of quiet, then a countdown of two. The watch is active, but no visitor has shown
    // yet, since activity has not been called.
    m_watch->setTimes({1, 2});
    m_watch->setMayEnd([this] { return m_mayEnd; });
    m_watch->setActive(true);
}

void TestIdleWatch::neverWithoutAVisitor_data()
{
    QTest::addColumn<int>("idleSeconds");
    QTest::addColumn<bool>("visitor");
    QTest::addColumn<bool>("active");
    // Three ways the watch must stay quiet: no activity at all, an idle time of zero, and an
    // inactive watch.
    QTest::newRow("nobody came") << 1 << false << true;
    QTest::newRow("Inactividad 0") << 0 << true << true;
    QTest::newRow("the intro is on") << 1 << true << false;
}

void TestIdleWatch::neverWithoutAVisitor()
{
    QFETCH(int, idleSeconds);
    QFETCH(bool, visitor);
    QFETCH(bool, active);
    m_watch->setTimes({idleSeconds, 2});
    m_watch->setActive(active);
    if (visitor)
        m_watch->activity();
    QSignalSpy warnings(m_watch.get(), &IdleWatch::warningStarted);
    // 2.5 s is well past the one-second period, so any warning would have arrived.
    QVERIFY(!warnings.wait(2500));
}

void TestIdleWatch::countdownThenEnd()
{
    QSignalSpy warnings(m_watch.get(), &IdleWatch::warningStarted);
    QSignalSpy countdown(m_watch.get(), &IdleWatch::countdown);
    QSignalSpy ended(m_watch.get(), &IdleWatch::visitEnded);
    m_watch->activity();
    QVERIFY(m_watch->someoneThere());
    QVERIFY(warnings.wait());
    // warningStarted carries the countdown length, here 2.
    QCOMPARE(warnings.first().first().toInt(), 2);
    QVERIFY(m_watch->warning());
    // Input during the countdown does not answer it.
    m_watch->activity();
    QVERIFY(ended.wait());
    // A two-second countdown emits a single tick, carrying 1, before the visit ends.
    QCOMPARE(countdown.size(), 1);
    QCOMPARE(countdown.first().first().toInt(), 1);
    QVERIFY(!m_watch->warning());
    // The next visitor starts the count again; until then, nothing.
    QVERIFY(!m_watch->someoneThere());
    // Longer than the idle period, yet no second warning comes, because nobody has been active
    // since the end.
    QVERIFY(!warnings.wait(1500));
    QCOMPARE(warnings.size(), 1);
}

void TestIdleWatch::resumeKeepsTheVisit()
{
    QSignalSpy warnings(m_watch.get(), &IdleWatch::warningStarted);
    QSignalSpy withdrawn(m_watch.get(), &IdleWatch::warningWithdrawn);
    QSignalSpy ended(m_watch.get(), &IdleWatch::visitEnded);
    m_watch->activity();
    QVERIFY(warnings.wait());
    m_watch->resume();
    // resume withdraws the warning at once, before returning.
    QCOMPARE(withdrawn.size(), 1);
    QVERIFY(!m_watch->warning());
    // Still watched: a whole new period and countdown follow.
    QVERIFY(warnings.wait());
    QVERIFY(ended.wait());
    QCOMPARE(warnings.size(), 2);
}

void TestIdleWatch::busyProgramWaits()
{
    QSignalSpy warnings(m_watch.get(), &IdleWatch::warningStarted);
    QSignalSpy withdrawn(m_watch.get(), &IdleWatch::warningWithdrawn);
    QSignalSpy ended(m_watch.get(), &IdleWatch::visitEnded);
    m_mayEnd = false;
    m_watch->activity();
    // While the program is busy, the idle period passes without a warning.
    QVERIFY(!warnings.wait(2500));
    m_mayEnd = true;
    QVERIFY(warnings.wait());
    // Busy again when the countdown ends: the visit goes on.
    m_mayEnd = false;
    // A busy program at the end of the countdown withdraws the warning instead of ending the
    // visit.
    QVERIFY(withdrawn.wait());
    QVERIFY(ended.isEmpty());
    m_mayEnd = true;
    // Once the program is free, a fresh period and countdown follow, about three seconds, hence
    // the 5000 ms wait.
    QVERIFY(ended.wait(5000));
}

void TestIdleWatch::leavingTheVisitWithdraws()
{
    QSignalSpy warnings(m_watch.get(), &IdleWatch::warningStarted);
    QSignalSpy withdrawn(m_watch.get(), &IdleWatch::warningWithdrawn);
    QSignalSpy ended(m_watch.get(), &IdleWatch::visitEnded);
    m_watch->activity();
    QVERIFY(warnings.wait());
    m_watch->setActive(false);
    // Deactivating withdraws at once, and no end follows later.
    QCOMPARE(withdrawn.size(), 1);
    QVERIFY(!ended.wait(2500));
}

QTEST_GUILESS_MAIN(TestIdleWatch)
#include "tst_idlewatch.moc"
