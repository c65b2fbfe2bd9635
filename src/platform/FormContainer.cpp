/*
 * Holds one form at a time, filling the container, and swaps in the next one either at once or
 * through a TransitionPlayer that animates from a picture of the current view to a grab of the
 * incoming form. showForm and finishShow share m_current, m_incoming, m_transition and m_player,
 * and finishShow ends every swap: it shows the new form and deletes the previous one.
 */
#include "platform/FormContainer.h"

#include "platform/Logging.h"
#include "platform/Transition.h"
#include "platform/TransitionPlayer.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

QImage asFrame(const QPixmap& pixmap, QSize size)
{
    // Gives RGB32 at ratio 1, scaled to the container: a 400×300 widget grabbed at device pixel
    // ratio 2 is 800×600 pixels and comes back as 400×300.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

FormContainer::FormContainer(QWidget* parent)
    : QWidget(parent)
{}

FormContainer::~FormContainer()
{
    delete m_player;
}

void FormContainer::adopt(QWidget* form)
{
    form->setWindowFlags(Qt::Widget);
    form->setParent(this);
    form->hide();
    form->setGeometry(rect());
}

QImage FormContainer::captureCurrent()
{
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
    if (m_player)
        m_player->abort();

    m_incoming = form;
    m_transition = std::move(transition);
    if (!m_transition) {
        finishShow();
        return;
    }

    m_transition->runBeforeTransition();
    // With a null form nothing changes: the transition is dropped without its after step, and the
    // current form stays.
    if (!m_incoming) {
        m_transition.reset();
        return;
    }
    m_incoming->setGeometry(rect());
    const QImage from = captureCurrent();
    const QImage to = asFrame(m_incoming->grab(), size());

    m_player = new TransitionPlayer(this, m_transition.get(), from, to);
    m_player->setGeometry(rect());
    connect(m_player, &TransitionPlayer::finished, this, &FormContainer::finishShow);
    m_player->show();
    m_player->raise();
    m_player->start();
}

void FormContainer::finishShow()
{
    QWidget* old = m_current;
    m_current = m_incoming;
    m_incoming = nullptr;
    if (m_current) {
        m_current->setGeometry(rect());
        m_current->show();
        m_current->raise();
    }
    // Showing the form that is already current does not delete it.
    if (old && old != m_current)
        delete old;
    if (m_player) {
        m_player->hide();
        // finishShow runs from the player's finished signal, so the player is deleted later rather
        // than while it is emitting.
        m_player->deleteLater();
        m_player = nullptr;
    }
    std::unique_ptr<Transition> transition = std::move(m_transition);
    if (transition)
        transition->runAfterTransition();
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
