#pragma once

#include <QImage>
#include <QObject>

#include <functional>

// Base of every transition effect. Widget-free: an effect only composes frames
// from two captured screens; TransitionPlayer drives it on screen.
class Transition : public QObject
{
    Q_OBJECT

public:
    explicit Transition(QObject* parent = nullptr);

    int duration() const { return m_duration; }
    void setDuration(int ms);

    bool abortOnEscape() const { return m_abortOnEscape; }
    void setAbortOnEscape(bool on) { m_abortOnEscape = on; }

    void setOnBeforeTransition(std::function<void()> f) { m_onBefore = std::move(f); }
    void setOnAfterTransition(std::function<void()> f) { m_onAfter = std::move(f); }
    void runBeforeTransition();
    void runAfterTransition();

    // False when the effect lacks what it needs to run (the caller then uses another one).
    virtual bool isUsable() const { return true; }

    // Composes the frame at progress 0..1 from two captured screens of the same size
    // (RGB32 or ARGB32_Premultiplied). Progress 0 gives `from`, 1 gives `to`. `out` is
    // a reused buffer, reallocated only when its size or format does not fit or when
    // it lies too near the screens within a memory page (then once); it must be
    // another image than `from` and `to`.
    virtual void composeFrame(const QImage& from, const QImage& to, double progress,
                              QImage& out) const = 0;

protected:
    // An effect without animation keeps this duration whatever is set.
    void lockDuration(int ms);

private:
    int m_duration = 0;
    bool m_durationLocked = false;
    bool m_abortOnEscape = false;
    std::function<void()> m_onBefore;
    std::function<void()> m_onAfter;
};
