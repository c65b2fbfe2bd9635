/*
 * Plays a transition as an overlay widget. The constructor brings both pictures to one size and
 * format, and start() shows the widget over its parent and runs a precise timer. Each tick
 * composes the frame for the progress the clock gives into m_frame, which paintEvent draws
 * stretched over the widget. finish() acts only once, guarded by m_finished: it stops the timer
 * and the application-wide key filter, then emits finished. abort() and a zero duration reach it
 * after a final compose(1.0).
 */
#include "controls/TransitionPlayer.h"

#include "core/Logging.h"
#include "transitions/TransitionKernels.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace {

// About 60 frames a second; the timing comes from the clock, so a late tick only skips frames.
constexpr int FrameInterval = 16;

// Keeps 32-bit RGB and premultiplied ARGB as they are; anything else becomes premultiplied ARGB
// when it has alpha, plain RGB otherwise.
QImage frameImage(QImage image)
{
    if (image.format() == QImage::Format_RGB32 ||
        image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

} // namespace

TransitionPlayer::TransitionPlayer(QWidget* parent, Transition* transition, QImage from, QImage to)
    : QWidget(parent)
    , m_transition(transition)
    , m_from(frameImage(std::move(from)))
{
    setPictures(std::move(to));
    // A deep copy, so composing into m_frame never writes into m_from.
    m_frame = m_from.copy();
    // Every pixel is painted from m_frame, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    hide();
    m_timer.setInterval(FrameInterval);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TransitionPlayer::tick);
}

void TransitionPlayer::setFinalPicture(QImage to)
{
    if (!m_started)
        setPictures(std::move(to));
}

void TransitionPlayer::setPictures(QImage to)
{
    m_to = std::move(to);
    // Both screens in one size and format, so that effects take their fast path.
    if (!m_from.isNull() && !m_to.isNull()) {
        if (m_to.size() != m_from.size())
            m_to = m_to.scaled(m_from.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (m_to.format() != m_from.format())
            m_to = m_to.convertToFormat(m_from.format());
    } else if (m_to.isNull()) {
        m_to = m_from;
    } else {
        // With no first picture, the normalised final one stands in for both.
        m_to = frameImage(m_to);
        m_from = m_to;
    }
}

TransitionPlayer::~TransitionPlayer()
{
    stopWatchingKeys();
}

void TransitionPlayer::start()
{
    if (m_started)
        return;
    m_started = true;
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    raise();
    show();
    setFocus(Qt::OtherFocusReason);
    // With no transition (a QPointer reads null once its object is deleted) or no duration, the
    // end is shown at once.
    if (!m_transition || m_transition->duration() <= 0) {
        compose(1.0);
        // Finish once the caller is back in the event loop, connected and ready.
        QMetaObject::invokeMethod(this, &TransitionPlayer::finish, Qt::QueuedConnection);
        return;
    }
    if (m_transition->abortOnEscape()) {
        qApp->installEventFilter(this);
        m_watchingKeys = true;
    }
    // A clock given by setClock is kept; otherwise the elapsed timer starts here, so time 0 is
    // this call.
    if (!m_clock) {
        m_elapsed.start();
        m_clock = [this] {
            return m_elapsed.elapsed();
        };
    }
    compose(0.0);
    m_timer.start();
}

void TransitionPlayer::abort()
{
    if (m_finished)
        return;
    compose(1.0);
    finish();
}

void TransitionPlayer::tick()
{
    if (m_finished)
        return;
    if (!m_transition) {
        abort();
        return;
    }
    // Example: 500 ms into a 2000 ms transition gives 0.25; a late tick at 2100 ms is clamped to
    // 1.0 and finishes.
    const double progress =
        std::clamp(double(m_clock()) / double(m_transition->duration()), 0.0, 1.0);
    compose(progress);
    if (progress >= 1.0)
        finish();
}

void TransitionPlayer::compose(double progress)
{
    m_progress = progress;
    if (m_transition)
        m_transition->composeFrame(m_from, m_to, progress, m_frame);
    else if (progress >= 1.0)
        m_frame = m_to;
    update();
}

void TransitionPlayer::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    stopWatchingKeys();
    qCDebug(lcControls) << "transition finished at progress" << m_progress;
    emit finished();
}

void TransitionPlayer::stopWatchingKeys()
{
    if (m_watchingKeys) {
        qApp->removeEventFilter(this);
        m_watchingKeys = false;
    }
}

void TransitionPlayer::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.drawImage(rect(), m_frame);
}

void TransitionPlayer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && isRunning() && m_transition &&
        m_transition->abortOnEscape()) {
        abort();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TransitionPlayer::eventFilter(QObject* watched, QEvent* event)
{
    // Escape aborts wherever the keyboard focus is while the transition runs.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && isRunning()) {
        abort();
        // Returning true swallows the key, so the focused widget does not act on it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
