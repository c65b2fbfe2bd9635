/*
 * Keeps one embedded screen at a time and swaps it through a TransitionPlayer that plays from a
 * picture of the old screen to a picture of the new one. showForm runs the transition's before
 * event, captures the current screen and builds the player, then waitForMovies either starts it at
 * once or first lets the new screen's MoviePlayer children draw. startTransition grabs the new
 * screen as the final picture and starts the player, and the player's finished signal leads to
 * finishShow, which makes the new form current, frees the old one and the player, and runs the
 * after event. A single-shot timer and a list of ready connections hold the waiting state, and
 * stopWaitingForMovies clears both.
 */
#include "screens/FormContainer.h"

#include "controls/TransitionPlayer.h"
#include "core/Logging.h"
#include "movie/MoviePlayer.h"
#include "transitions/Transition.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace {

// Shared by every container, since it lives at namespace scope.
int movieWaitMs = 1000;

QImage asFrame(const QPixmap& pixmap, QSize size)
{
    // The format is forced to RGB32 and the device pixel ratio reset to 1, so the result is
    // measured in plain pixels: a 2048x1536 grab for a 1024x768 container comes back as 1024x768.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

FormContainer::FormContainer(QWidget* parent)
    : QWidget(parent)
{
    m_movieWait.setSingleShot(true);
    // Reached only when some movies are still not ready after the limit: the transition then plays
    // with whatever the new screen shows at that moment.
    connect(&m_movieWait, &QTimer::timeout, this, [this] {
        qCWarning(lcScreens) << "the new screen's movies have not drawn in" << movieWaitMs
                             << "ms; its transition starts without them";
        startTransition();
    });
}

int FormContainer::movieWaitLimit()
{
    return movieWaitMs;
}

void FormContainer::setMovieWaitLimit(int ms)
{
    // Negative limits become 0, which makes waitForMovies start a transition without waiting.
    movieWaitMs = std::max(0, ms);
}

FormContainer::~FormContainer()
{
    // The screens go after this body: a movie stopped then must not start a
    // transition on a container that is half gone.
    stopWaitingForMovies();
    delete m_player;
}

void FormContainer::adopt(QWidget* form)
{
    // With Qt::Widget the form is an embedded child, not a top-level window, so it is drawn inside
    // the container's area.
    form->setWindowFlags(Qt::Widget);
    form->setParent(this);
    form->hide();
    form->setGeometry(rect());
}

QImage FormContainer::captureCurrent()
{
    // Fallbacks, in order: the current screen, what lies under the container in its parent, then
    // plain black.
    if (m_current)
        return asFrame(m_current->grab(), size());
    // With no screen yet, the old picture is what lies behind the container.
    QWidget* behind = parentWidget();
    if (behind)
        return asFrame(behind->grab(geometry()), size());
    QImage black(size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    return black;
}

void FormContainer::showForm(QWidget* form, std::unique_ptr<Transition> transition)
{
    // A new screen while one is still coming in: the running transition ends first.
    finishTransition();

    m_incoming = form;
    m_transition = std::move(transition);
    // With no transition the form is swapped in at once and no before or after event runs.
    if (!m_transition) {
        finishShow();
        return;
    }

    m_transition->runBeforeTransition();
    // The before event can delete the form; the QPointer is then null, and the call ends with the
    // current screen left unchanged.
    if (!m_incoming) {
        m_transition.reset();
        return;
    }
    m_incoming->setGeometry(rect());
    // The final picture stays empty here and is filled by startTransition once the new screen has
    // drawn.
    m_player = new TransitionPlayer(this, m_transition.get(), captureCurrent(), QImage());
    m_player->setGeometry(rect());
    connect(m_player, &TransitionPlayer::finished, this, &FormContainer::finishShow);
    waitForMovies();
}

void FormContainer::finishTransition()
{
    if (m_player)
        m_player->abort();
}

void FormContainer::waitForMovies()
{
    const auto movies = m_incoming->findChildren<MoviePlayer*>();
    const bool drawing = std::any_of(movies.begin(), movies.end(),
                                     [](const MoviePlayer* movie) { return !movie->isReady(); });
    // Nothing to wait for when every movie is ready already, or when the limit is 0.
    if (!drawing || movieWaitMs == 0) {
        startTransition();
        return;
    }
    // Movies draw only while visible: the new screen waits under the old
    // picture, which the player shows until it starts.
    m_player->show();
    m_player->raise();
    hideOutgoing();
    m_incoming->show();
    m_incoming->stackUnder(m_player);
    for (MoviePlayer* movie : movies)
        m_movieReady.append(connect(movie, &MoviePlayer::ready, this, [this] {
            const auto waiting =
                m_incoming ? m_incoming->findChildren<MoviePlayer*>() : QList<MoviePlayer*>();
            if (std::all_of(waiting.begin(), waiting.end(),
                            [](const MoviePlayer* movie) { return movie->isReady(); }))
                startTransition();
        }));
    m_movieWait.start(movieWaitMs);
}

void FormContainer::stopWaitingForMovies()
{
    m_movieWait.stop();
    for (const auto& connection : std::as_const(m_movieReady))
        disconnect(connection);
    m_movieReady.clear();
}

void FormContainer::startTransition()
{
    // Stopping the wait first means the timer and the ready signals cannot start the same
    // transition twice.
    stopWaitingForMovies();
    if (!m_player || m_player->isRunning() || m_player->isFinished())
        return;
    if (m_incoming)
        m_player->setFinalPicture(asFrame(m_incoming->grab(), size()));
    m_player->show();
    m_player->raise();
    hideOutgoing();
    m_player->start();
}

void FormContainer::hideOutgoing()
{
    // The player shows the old screen's picture from now on; hidden, its movies
    // stop drawing and leave the processor to the new screen.
    if (m_current && m_current != m_incoming)
        m_current->hide();
}

void FormContainer::finishShow()
{
    stopWaitingForMovies();
    QWidget* old = m_current;
    m_current = m_incoming;
    m_incoming = nullptr;
    if (m_current) {
        m_current->setGeometry(rect());
        m_current->show();
        m_current->raise();
    }
    if (old && old != m_current)
        delete old;
    if (m_player) {
        m_player->hide();
        // Deferred, since this method can run from the player's own finished signal.
        m_player->deleteLater();
        m_player = nullptr;
    }
    // Moved out first, so m_transition is already empty while the after event runs, and this
    // transition is freed when the method returns.
    std::unique_ptr<Transition> transition = std::move(m_transition);
    if (transition)
        transition->runAfterTransition();
    qCDebug(lcScreens) << "screen shown:" << (m_current ? m_current->objectName() : QString());
    emit formShown(m_current);
}

void FormContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_current)
        m_current->setGeometry(rect());
    if (m_player)
        m_player->setGeometry(rect());
}
