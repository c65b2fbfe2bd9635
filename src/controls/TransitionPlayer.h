#pragma once

#include "transitions/Transition.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// An overlay that plays one transition over its parent's area. Frames follow
// the elapsed time, so a transition lasts its duration however slow the
// machine is. After `finished` it keeps showing the final picture until its
// owner hides or deletes it. The transition's before/after events are the
// caller's to run.
class TransitionPlayer final : public QWidget
{
    Q_OBJECT

public:
    // Milliseconds since start(); replaceable so that tests drive the time.
    using Clock = std::function<qint64()>;

    TransitionPlayer(QWidget* parent, Transition* transition, QImage from, QImage to);
    ~TransitionPlayer() override;

    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setFrameInterval(int ms) { m_timer.setInterval(ms); }

    // Replaces the final picture; only before start(). Until then the player
    // shows the first picture.
    void setFinalPicture(QImage to);

    void start();
    // Jumps to the final picture and finishes.
    void abort();

    bool isRunning() const { return m_started && !m_finished; }
    bool isFinished() const { return m_finished; }
    // Progress of the frame composed last, 0..1.
    double progress() const { return m_progress; }
    const QImage& currentFrame() const { return m_frame; }

signals:
    // Emitted exactly once, after start() has returned or on abort.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Takes the final picture, brought to the first one's size and format.
    void setPictures(QImage to);
    void tick();
    void compose(double progress);
    void finish();
    void stopWatchingKeys();

    QPointer<Transition> m_transition;
    QImage m_from;
    QImage m_to;
    QImage m_frame;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    Clock m_clock;
    double m_progress = 0.0;
    bool m_started = false;
    bool m_finished = false;
    bool m_watchingKeys = false;
};
