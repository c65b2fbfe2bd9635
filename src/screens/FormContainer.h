#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <utility>

class Transition;
class TransitionPlayer;

// Embeds one screen form at a time. A new form is shown with a transition:
// the before-transition event prepares it, both screens are captured, the
// transition plays over the container, then the real form is shown, the old
// one freed, and the after-transition event runs. A new form with movies is
// captured once they have drawn (or after a time limit), so that the
// transition ends on what the screen will show.
class FormContainer final : public QWidget
{
    Q_OBJECT

public:
    explicit FormContainer(QWidget* parent = nullptr);
    ~FormContainer() override;

    // Creates a screen form as the container's child, borderless and
    // invisible until it is shown.
    template <typename Form, typename... Args> Form* createForm(Args&&... args)
    {
        auto* form = new Form(std::forward<Args>(args)..., this);
        adopt(form);
        return form;
    }

    // Shows the form, freeing the one shown before. The container keeps the
    // transition until it has played; without one the form is shown at once
    // and no transition events run.
    void showForm(QWidget* form, std::unique_ptr<Transition> transition);
    // Ends a transition still running at once, with its after-transition
    // event, before a new screen registers its own events.
    void finishTransition();

    QWidget* currentForm() const { return m_current; }
    bool isTransitionRunning() const { return m_player != nullptr; }

    // How long a new screen waits for its movies to draw, in milliseconds.
    static int movieWaitLimit();
    static void setMovieWaitLimit(int ms);

signals:
    // The form is on screen and its after-transition event has run.
    void formShown(QWidget* form);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void adopt(QWidget* form);
    QImage captureCurrent();
    void waitForMovies();
    void stopWaitingForMovies();
    void hideOutgoing();
    void startTransition();
    void finishShow();

    QPointer<QWidget> m_current;
    QPointer<QWidget> m_incoming;
    std::unique_ptr<Transition> m_transition;
    TransitionPlayer* m_player = nullptr;
    QTimer m_movieWait;
    QList<QMetaObject::Connection> m_movieReady;
};
