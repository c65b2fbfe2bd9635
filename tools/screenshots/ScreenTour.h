#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class ScreenCamera;
class T_principal;
class TformMenu;
class QWidget;

// Walks one visit of the sample presentation as a physician would, driving
// the movies through their own pages, and photographs every screen: the
// intro, the main menu, the registration, a section with references ticked,
// the sending screen, the dispatcher dialog and the exit question. Each
// step throws TourFailure when its screen never comes.
class ScreenTour final : public QObject
{
    Q_OBJECT

public:
    ScreenTour(T_principal& principal, ScreenCamera& camera);

    void run();

private:
    void intro();
    void mainMenu();
    void registration();
    void section();
    void sending();
    void dispatcher();
    void exitQuestion();

    // Waits for the next screen shown after the count of shows given.
    template <typename Form>
    Form* waitForScreen(int shownBefore, const char* what, int timeoutMs = 20000);
    void waitForMovie(TformMenu* menu);
    QVariant evaluate(TformMenu* menu, const QString& script);
    // Runs the trigger as an event of the application, as a click would,
    // and answers the modal dialog it opens.
    void answerModal(const std::function<void()>& trigger,
                     const std::function<void(QWidget*)>& answer, const char* what);
    void waitFor(const std::function<bool()>& condition, const char* what, int timeoutMs = 20000);
    void shoot(const QString& name);

    T_principal& m_principal;
    ScreenCamera& m_camera;
    QPointer<QWidget> m_lastShown;
    int m_shown = 0;
};
