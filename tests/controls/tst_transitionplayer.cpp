/*
 * Tests TransitionPlayer, the widget that plays a transition from one full-screen picture to
 * another over a parent widget. Most tests replace the player's clock with a lambda returning
 * m_now, so time moves only when a test sets it and then waits with QTRY or a signal spy. Progress
 * is elapsed time over the transition's duration, and the frame is the transition's composed image
 * at that progress. The transition is passed by pointer and is created and destroyed by the test.
 * The tests that count emissions expect finished exactly once, whether the run ends by time,
 * abort, Escape or the transition's deletion.
 */
#include "controls/TransitionPlayer.h"
#include "transitions/BlendTransition.h"
#include "transitions/FlickerFreeTransition.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// A solid RGB32 picture; black and white ends make a frame in between differ from both.
QImage filled(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Shared by the parent window and both pictures, so the overlay and the frames are the same size.
const QSize ScreenSize(64, 48);

} // namespace

class TestTransitionPlayer final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void progressFollowsTheClock();
    void zeroDurationFinishesAfterStart();
    void escapeAborts_data();
    void escapeAborts();
    void escapeIgnoredWhenNotAsked();
    void abortTwiceFinishesOnce();
    void deletedTransitionEndsOnTheFinalPicture();

private:
    std::unique_ptr<QWidget> m_parent;
    QImage m_from;
    QImage m_to;
    // Fake time in milliseconds, read by the clock lambdas; init resets it to 0 before each test.
    qint64 m_now = 0;
};

void TestTransitionPlayer::init()
{
    m_parent = std::make_unique<QWidget>();
    m_parent->resize(ScreenSize);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
    m_from = filled(ScreenSize, qRgb(0, 0, 0));
    m_to = filled(ScreenSize, qRgb(255, 255, 255));
    m_now = 0;
}

void TestTransitionPlayer::cleanup()
{
    m_parent.reset();
}

void TestTransitionPlayer::progressFollowsTheClock()
{
    BlendTransition blend;
    blend.setDuration(2000);
    // Created with new and given a parent, so the parent deletes it in cleanup.
    auto* player = new TransitionPlayer(m_parent.get(), &blend, m_from, m_to);
    // The clock is set before start(), so the start time is the fake 0.
    player->setClock([this] { return m_now; });
    QSignalSpy finished(player, &TransitionPlayer::finished);
    player->start();
    QVERIFY(player->isVisible());
    QCOMPARE(player->geometry(), m_parent->rect());
    QCOMPARE(player->progress(), 0.0);
    QCOMPARE(player->currentFrame(), m_from); // the first frame is the old screen

    // The frame shown is the one at elapsed time / duration, whatever the frame rate.
    m_now = 500;
    // 500 / 2000 = 0.25. QTRY is needed because the player reads the clock on its own schedule,
    // not when m_now changes.
    QTRY_COMPARE(player->progress(), 0.25);
    QImage expected;
    // The expected frame comes from the same composeFrame, so the comparison is exact.
    blend.composeFrame(m_from, m_to, 0.25, expected);
    QCOMPARE(player->currentFrame(), expected);
    m_now = 1999;
    QTRY_COMPARE(player->progress(), 1999 / 2000.0);
    QCOMPARE(finished.count(), 0);
    QVERIFY(player->isRunning());

    // 2300 is past the 2000 ms duration; progress stops at 1.0 rather than 1.15.
    m_now = 2300;
    QVERIFY(finished.wait());
    QCOMPARE(player->progress(), 1.0);
    QCOMPARE(player->currentFrame(), m_to); // the last frame is the new screen
    QVERIFY(!player->isRunning());
    QVERIFY(!finished.wait(50)); // no second emission
    QCOMPARE(finished.count(), 1);
}

void TestTransitionPlayer::zeroDurationFinishesAfterStart()
{
    FlickerFreeTransition flickerFree;
    TransitionPlayer player(m_parent.get(), &flickerFree, m_from, m_to);
    QSignalSpy finished(&player, &TransitionPlayer::finished);
    player.start();
    QCOMPARE(finished.count(), 0); // the caller may still connect after start()
    // With no duration to play, the frame is already the new screen straight after start().
    QCOMPARE(player.currentFrame(), m_to);
    QVERIFY(finished.wait());
    QVERIFY(!finished.wait(20)); // no second emission
    QCOMPARE(finished.count(), 1);
}

void TestTransitionPlayer::escapeAborts_data()
{
    QTest::addColumn<bool>("focusElsewhere");
    QTest::newRow("on the overlay") << false;
    QTest::newRow("focus on another widget") << true;
}

void TestTransitionPlayer::escapeAborts()
{
    QFETCH(bool, focusElsewhere);
    auto* edit = new QLineEdit(m_parent.get());
    edit->show();
    BlendTransition blend;
    // 60 s long, so at 6000 ms the progress is 6000 / 60000 = 0.1 and the run is midway when
    // Escape comes.
    blend.setDuration(60000);
    blend.setAbortOnEscape(true);
    TransitionPlayer player(m_parent.get(), &blend, m_from, m_to);
    player.setClock([this] { return m_now; });
    QSignalSpy finished(&player, &TransitionPlayer::finished);
    player.start();
    m_now = 6000;
    QTRY_COMPARE(player.progress(), 0.1);
    QWidget* target = &player;
    if (focusElsewhere) {
        edit->setFocus();
        target = edit;
    }
    // Escape aborts both when the overlay gets the key and when another widget has the focus.
    QTest::keyClick(target, Qt::Key_Escape);
    // No wait: the abort emits finished during the key press itself.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(player.progress(), 1.0);
    QCOMPARE(player.currentFrame(), m_to);
    // A time past the duration and a second Escape: neither may finish the run again.
    m_now = 70000;
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!finished.wait(50)); // no second emission
    QCOMPARE(finished.count(), 1);
}

void TestTransitionPlayer::escapeIgnoredWhenNotAsked()
{
    BlendTransition blend;
    blend.setDuration(1000);
    TransitionPlayer player(m_parent.get(), &blend, m_from, m_to);
    player.setClock([this] { return m_now; });
    QSignalSpy finished(&player, &TransitionPlayer::finished);
    player.start();
    QTest::keyClick(&player, Qt::Key_Escape);
    QVERIFY(!finished.wait(30)); // Escape does nothing
    QCOMPARE(finished.count(), 0);
    QVERIFY(player.isRunning());
    // Reaching exactly the 1000 ms duration is enough to finish.
    m_now = 1000;
    QVERIFY(finished.wait());
}

void TestTransitionPlayer::abortTwiceFinishesOnce()
{
    BlendTransition blend;
    // No fake clock here; the abort ends the run whatever the time.
    TransitionPlayer player(m_parent.get(), &blend, m_from, m_to);
    QSignalSpy finished(&player, &TransitionPlayer::finished);
    player.start();
    player.abort();
    player.abort();
    // The wait sees no emission, yet the count is 1. So the first abort emitted synchronously and
    // the second did nothing.
    QVERIFY(!finished.wait(30)); // no second emission
    QCOMPARE(finished.count(), 1);
    QCOMPARE(player.currentFrame(), m_to);
}

void TestTransitionPlayer::deletedTransitionEndsOnTheFinalPicture()
{
    // On the heap so it can be deleted while the player still points to it.
    auto* blend = new BlendTransition;
    TransitionPlayer player(m_parent.get(), blend, m_from, m_to);
    player.setClock([this] { return m_now; });
    QSignalSpy finished(&player, &TransitionPlayer::finished);
    player.start();
    delete blend;
    // m_now stays at 0, so the finish comes from the deletion, not from time.
    QVERIFY(finished.wait());
    QCOMPARE(player.currentFrame(), m_to);
}

QTEST_MAIN(TestTransitionPlayer)
#include "tst_transitionplayer.moc"
