/*
 * Plays the window's show transition from a black picture into a grab of the window, running the
 * transition's before and after events around it and emitting finished when the player ends.
 */
#include "screens/FormTransitions.h"

#include "controls/EffectsPanel.h"
#include "controls/TransitionPlayer.h"
#include "transitions/Transition.h"

#include <QWidget>

FormTransitions::FormTransitions(QWidget* window, EffectsPanel* background)
    : QObject(window)
    , m_window(window)
    , m_background(background)
{}

FormTransitions::~FormTransitions() = default;

void FormTransitions::setShowTransition(std::unique_ptr<Transition> transition)
{
    m_transition = std::move(transition);
}

void FormTransitions::playShowTransition()
{
    // With no transition, or with one already playing, nothing happens.
    if (!m_transition || m_player)
        return;
    m_transition->runBeforeTransition();
    QImage to = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The ratio is reset so that the grabbed picture and the black one are handled at the same raw
    // pixel size.
    to.setDevicePixelRatio(1.0);
    QImage from(to.size(), QImage::Format_RGB32);
    from.fill(Qt::black);

    m_player = new TransitionPlayer(m_window, m_transition.get(), from, to);
    m_player->setGeometry(m_window->rect());
    connect(m_player, &TransitionPlayer::finished, this, [this] {
        m_player->hide();
        // Deleted later because the player is still emitting finished.
        m_player->deleteLater();
        m_player = nullptr;
        // The show transition lives for the whole run; its events run once.
        m_transition->runAfterTransition();
        emit finished();
    });
    m_player->show();
    m_player->raise();
    m_player->start();
}
