#pragma once

#include <QObject>

#include <memory>

class EffectsPanel;
class Transition;
class TransitionPlayer;
class QWidget;

// The main window's show transition: it plays from black into the window's
// first picture, with the transition's before and after events around it.
// The window's background options are the panel it is given.
class FormTransitions final : public QObject
{
    Q_OBJECT

public:
    FormTransitions(QWidget* window, EffectsPanel* background);
    ~FormTransitions() override;

    EffectsPanel* backgroundOptions() const { return m_background; }
    Transition* showTransition() const { return m_transition.get(); }
    void setShowTransition(std::unique_ptr<Transition> transition);

    // Plays the show transition once. Without one nothing plays and no
    // events run.
    void playShowTransition();

signals:
    void finished();

private:
    QWidget* m_window;
    EffectsPanel* m_background;
    std::unique_ptr<Transition> m_transition;
    TransitionPlayer* m_player = nullptr;
};
