/*
 * Drives the running presentation through one fixed visit and photographs each stop. run calls the
 * steps in order, and each step relies on the screen the previous one left behind, read from
 * m_lastShown. The constructor's formShown handler updates m_lastShown together with the count
 * m_shown. Steps move on by clicking inside the movie page through evaluate or runScript, or by
 * posting button handlers. waitForScreen then waits until the count passes the value taken before
 * the action and the container's transition ends; any wait that times out throws TourFailure and
 * ends the run.
 */
#include "ScreenTour.h"

#include "ScreenCamera.h"
#include "TourFailure.h"
#include "TourLogging.h"

#include "app/Principal.h"
#include "controls/MessageDialog.h"
#include "core/Globals.h"
#include "data/CorvanaOrder.h"
#include "engine/LumoraEngine.h"
#include "movie/MediaPlayer.h"
#include "movie/MoviePlayer.h"
#include "screens/ConsentView.h"
#include "screens/DlgGestorPedidos.h"
#include "screens/FormContainer.h"
#include "screens/FormEntrada.h"
#include "screens/FormEnvio.h"
#include "screens/FormMenu.h"
#include "screens/FormRegistro.h"
#include "screens/RegistroChoiceBox.h"
#include "screens/SignatureArea.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cmath>
#include <memory>

namespace {

// Time for what the screens animate once they are in: the movies' entrance
// animations, the first video frames, a dialog's first paint.
constexpr int kMovieSettleMs = 1800;
// Pause before a photograph taken after filling fields or opening a dialog.
constexpr int kScreenSettleMs = 500;
// The intro video shows the product's name from 3 s to 5.8 s.
constexpr int kIntroAtMs = 4300;

// With a delay of 0 the action runs on the event loop's next pass, after the caller has gone into
// a wait; if context is destroyed first, the action is dropped.
void post(QObject* context, std::function<void()> action)
{
    // A timer event goes through the application's notify, as a click does.
    QTimer::singleShot(0, context, std::move(action));
}

void sendMouse(QWidget* widget, QEvent::Type type, QPointF position, Qt::MouseButtons buttons)
{
    // Presses and releases report the left button, while moves report no changed button; the
    // buttons argument says which buttons are held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, buttons,
                      Qt::NoModifier);
    // sendEvent delivers at once, so each point reaches the area before the next one is computed.
    QApplication::sendEvent(widget, &event);
}

// A handwritten-looking name: a few strokes of loops and waves.
void drawSignature(SignatureArea* area)
{
    const double w = area->width();
    const double h = area->height();
    // Each stroke is a curve over t from 0 to 1: a press at t=0, steps moves at evenly spaced t,
    // and a release at t=1.
    const auto stroke = [area](const std::function<QPointF(double)>& curve, int steps) {
        sendMouse(area, QEvent::MouseButtonPress, curve(0.0), Qt::LeftButton);
        for (int i = 1; i <= steps; ++i)
            sendMouse(area, QEvent::MouseMove, curve(double(i) / steps), Qt::LeftButton);
        sendMouse(area, QEvent::MouseButtonRelease, curve(1.0), Qt::NoButton);
    };
    // The initial: a tall loop.
    stroke(
        [w, h](double t) {
            // At t=0.5, a is π: x is back at 16% of the width and y is at 52% - 28% = 24% of the
            // height, the top of the loop.
            const double a = t * 2.0 * M_PI;
            return QPointF(w * 0.16 + w * 0.05 * std::sin(a),
                           h * 0.52 - h * 0.28 * std::sin(a / 2));
        },
        60);
    // The name: small loops running to the right.
    stroke(
        [w, h](double t) {
            // Nine turns over the stroke draw nine small loops, while x runs from 22% to 72% of
            // the width and the line rises by 6% of the height.
            const double a = t * 9.0 * 2.0 * M_PI;
            return QPointF(w * 0.22 + w * 0.50 * t + w * 0.018 * std::cos(a),
                           h * 0.58 + h * 0.10 * std::sin(a) - h * 0.06 * t);
        },
        260);
    // The flourish underneath.
    stroke(
        [w, h](double t) {
            // The line runs from 12% to 84% of the width and bows up from 80% to 70% of the height
            // at its middle.
            return QPointF(w * 0.12 + w * 0.72 * t, h * 0.80 - h * 0.10 * std::sin(t * M_PI));
        },
        80);
}

QWebEngineView* movieView(TformMenu* menu)
{
    // The first QWebEngineView found under the menu's movie container is taken as the movie.
    auto* view = menu->flashMenu()->findChild<QWebEngineView*>();
    if (!view)
        throw TourFailure(QStringLiteral("the menu has no movie view"));
    return view;
}

// Runs a script in the movie without waiting for it: safe inside an event.
void runScript(TformMenu* menu, const QString& script)
{
    // Unlike movieView, this ignores a missing view, and the result is discarded, so nothing waits
    // on the page.
    if (auto* view = menu->flashMenu()->findChild<QWebEngineView*>())
        view->page()->runJavaScript(script);
}

void choose(RegistroChoiceBox* box, const QString& entry)
{
    // An entry that is not in the list falls back to index 0, since findText gives -1.
    const int index = box->findText(entry);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

ScreenTour::ScreenTour(T_principal& principal, ScreenCamera& camera)
    : m_principal(principal)
    , m_camera(camera)
{
    // Every screen the container shows raises m_shown, so a wait that compares against a count
    // taken before an action is not satisfied by a screen that was shown earlier.
    connect(m_principal.contenedor(), &FormContainer::formShown, this, [this](QWidget* form) {
        m_lastShown = form;
        ++m_shown;
        qCInfo(lcTour) << "screen shown:" << form->metaObject()->className();
    });
}

void ScreenTour::run()
{
    intro();
    mainMenu();
    registration();
    section();
    sending();
    dispatcher();
    exitQuestion();
}

void ScreenTour::intro()
{
    // A count of 0 lets any screen shown since construction satisfy the wait; the QPointer turns
    // null if the intro is destroyed, and the lambda below checks that before it reads the media
    // position.
    const QPointer<TformEntrada> intro = waitForScreen<TformEntrada>(0, "the intro");
    // The moment the video shows the product's name; a movie intro has no
    // position and is taken when the wait runs out.
    if (!QTest::qWaitFor([&intro] { return !intro || intro->media()->position() >= kIntroAtMs; },
                         kIntroAtMs + 5000))
        qCInfo(lcTour) << "the intro video did not reach" << kIntroAtMs << "ms";
    // A timed-out wait is only logged, but the intro must still exist to be photographed.
    if (!intro)
        throw TourFailure(QStringLiteral("the intro ended before it was photographed"));
    shoot(QStringLiteral("1-entrada"));
}

void ScreenTour::mainMenu()
{
    // The intro, the first screen shown, moves on by itself when its video ends.
    TformMenu* menu = waitForScreen<TformMenu>(1, "the main menu after the intro", 30000);
    waitForMovie(menu);
    shoot(QStringLiteral("2-menu"));

    // The physician enters the first section from the movie.
    const int before = m_shown;
    // evaluate waits for the script to return, not for the screen change the click starts.
    evaluate(menu, QStringLiteral("document.querySelector('.tarjeta[data-valor=\"1\"]').click()"));
    waitForScreen<TformRegistro>(before, "the registration screen");
}

void ScreenTour::registration()
{
    // m_lastShown is the form the previous step waited for; any other screen would make the cast
    // give null.
    auto* form = qobject_cast<TformRegistro*>(m_lastShown.data());
    form->edtNombre()->setText(QStringLiteral("Elena"));
    form->edtApellido1()->setText(QStringLiteral("Garrido"));
    form->edtApellido2()->setText(QStringLiteral("Sanz"));
    form->edtEmail()->setText(QStringLiteral("elena.garrido@hospital.example"));
    choose(form->cmbEspecialidad(), QStringLiteral("Aparato Digestivo"));
    choose(form->cmbProvincia(), QStringLiteral("Madrid"));
    drawSignature(form->imgFirma());
    // The sample asks for consent: the required tick, and the promotional one.
    form->chkConsentimiento()->setChecked(true);
    form->chkComunicaciones()->setChecked(true);
    // The synthetic strokes must have registered as a drawing, or the photograph would show an
    // empty signature.
    if (!form->SignatureDrawn())
        throw TourFailure(QStringLiteral("the signature was not drawn"));
    QTest::qWait(kScreenSettleMs);
    shoot(QStringLiteral("3-registro"));

    const int before = m_shown;
    // Posting lets the handler run from the event loop, as a real click would, while waitForScreen
    // below spins that loop.
    post(form, [form] { form->btnContinuarClick(); });
    waitForScreen<TformMenu>(before, "the section after the registration");
}

void ScreenTour::section()
{
    auto* menu = qobject_cast<TformMenu*>(m_lastShown.data());
    waitForMovie(menu);
    // References 2 and 5 ticked, as the physician would.
    evaluate(menu, QStringLiteral("var c = document.querySelectorAll('#referencias input');"
                                  "c[1].checked = true; c[4].checked = true;"
                                  "document.getElementById('referencias')"
                                  ".dispatchEvent(new Event('change', {bubbles: true}));"));
    // Indices 1 and 4 are references 2 and 5; the change event is dispatched by hand because
    // setting checked from a script fires none.
    QTest::qWait(kScreenSettleMs);
    shoot(QStringLiteral("4-seccion"));

    evaluate(menu, QStringLiteral("document.getElementById('pedir').click()"));
    // The request is read back from the program's global state, which shows that the click reached
    // the program and not only the page.
    waitFor(
        [] {
            // This requires exactly these two codes, in this order.
            return CurrentRequest->pedido() == QStringList{"2", "5"};
        },
        "references 2 and 5 in the request");
    // Back to the menu with references chosen leads to the sending screen.
    const int before = m_shown;
    evaluate(menu, QStringLiteral("document.querySelector('.volver').click()"));
    waitForScreen<TformEnvio>(before, "the sending screen");
}

void ScreenTour::sending()
{
    auto* form = qobject_cast<TformEnvio*>(m_lastShown.data());
    QTest::qWait(kScreenSettleMs);
    shoot(QStringLiteral("5-envio"));

    const int before = m_shown;
    // The message opens inside the handler's own modal loop, so it has to be answered from
    // answerModal's timer rather than after the call returns.
    answerModal([form] { form->btnEnviarClick(); },
                [](QWidget* modal) {
                    auto* dialog = qobject_cast<MessageDialog*>(modal);
                    if (!dialog)
                        throw TourFailure(QStringLiteral("no message after sending"));
                    qCInfo(lcTour) << "message after sending:" << dialog->text();
                    // The exact text is the only sign of success checked here; any other message
                    // fails the tour.
                    if (dialog->text() != QStringLiteral("Petición almacenada correctamente"))
                        throw TourFailure(QStringLiteral("the orders were not stored"));
                    // Closing the message lets the sending handler return, after which the main
                    // menu is expected.
                    dialog->button(0)->click();
                },
                "the message after sending");
    waitForScreen<TformMenu>(before, "the main menu after sending");
}

void ScreenTour::dispatcher()
{
    auto* menu = qobject_cast<TformMenu*>(m_lastShown.data());
    waitForMovie(menu);
    // The operator's corner: three clicks on the logo.
    answerModal(
        [menu] {
            // The three clicks go to the page in a single script call.
            runScript(menu, QStringLiteral("var l = document.getElementById('logo');"
                                           "l.click(); l.click(); l.click();"));
        },
        [this](QWidget* modal) {
            auto* dialog = qobject_cast<TdlgGestorPedidos*>(modal);
            if (!dialog)
                throw TourFailure(QStringLiteral("the dispatcher dialog did not open"));
            QTest::qWait(kScreenSettleMs);
            shoot(QStringLiteral("6-gestor"));
            // reject ends the dialog's modal loop, so the code that opened it can return.
            dialog->reject();
        },
        "the dispatcher dialog");
}

void ScreenTour::exitQuestion()
{
    auto* menu = qobject_cast<TformMenu*>(m_lastShown.data());
    answerModal(
        [menu] {
            runScript(menu,
                      QStringLiteral("document.querySelector('[data-orden=\"ONQUIT\"]').click()"));
        },
        [this](QWidget* modal) {
            auto* dialog = qobject_cast<MessageDialog*>(modal);
            if (!dialog)
                throw TourFailure(QStringLiteral("the exit question did not come"));
            QTest::qWait(kScreenSettleMs);
            shoot(QStringLiteral("7-salir"));
            dialog->button(1)->click(); // "No": the presentation carries on
        },
        "the exit question");
}

template <typename Form>
Form* ScreenTour::waitForScreen(int shownBefore, const char* what, int timeoutMs)
{
    waitFor(
        [this, shownBefore] {
            // Three things must all hold: a newer show, a form of the wanted type, and no
            // transition still running, so the screen is settled before the caller goes on.
            return m_shown > shownBefore && qobject_cast<Form*>(m_lastShown.data()) &&
                   !m_principal.contenedor()->isTransitionRunning();
        },
        what, timeoutMs);
    // m_lastShown is a QPointer, so a form destroyed after the wait gives null here.
    return qobject_cast<Form*>(m_lastShown.data());
}

void ScreenTour::waitForMovie(TformMenu* menu)
{
    waitFor(
        [this, menu] {
            // Each poll runs a script and waits for its answer; the movie counts as loaded once
            // the document is complete and holds an .escenario element.
            return evaluate(menu, QStringLiteral("document.readyState === 'complete' && "
                                                 "!!document.querySelector('.escenario')"))
                .toBool();
        },
        "the movie to load");
    QTest::qWait(kMovieSettleMs);
}

QVariant ScreenTour::evaluate(TformMenu* menu, const QString& script)
{
    QWebEngineView* view = movieView(menu);
    // The answer may come after a timeout: it must not write into this frame.
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    view->page()->runJavaScript(script, [answer](const QVariant& value) {
        answer->value = value;
        answer->done = true;
    });
    // The wait spins the event loop, which is what lets the page's callback run at all.
    waitFor([answer] { return answer->done; }, "the movie's answer", 10000);
    // A JavaScript boolean comes back as a bool, which waitForMovie reads with toBool.
    return answer->value;
}

void ScreenTour::answerModal(const std::function<void()>& trigger,
                             const std::function<void(QWidget*)>& answer, const char* what)
{
    struct State
    {
        bool answered = false;
        QString failure;
    };
    // The shared state outlives a timeout here for the same reason as in evaluate.
    const auto state = std::make_shared<State>();
    QTimer poll;
    // The dialog appears only once the trigger is inside its modal loop, where no tour code runs
    // but timers still fire; hence polling every 50 ms.
    poll.setInterval(50);
    // Runs inside the dialog's own loop.
    connect(&poll, &QTimer::timeout, this, [&poll, &answer, state] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopping first means the answer runs once, even though it may spin the event loop as
        // QTest::qWait does.
        poll.stop();
        try {
            if (!QTest::qWaitForWindowExposed(modal))
                throw TourFailure(QStringLiteral("the dialog was never exposed"));
            answer(modal);
        } catch (const TourFailure& failure) {
            // A failure cannot be thrown out of the dialog's loop, so it is stored, the dialog is
            // rejected to end that loop, and the failure is rethrown after the wait.
            state->failure = QString::fromStdString(failure.what());
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
        // This is set on failure too, so the wait ends at once.
        state->answered = true;
    });
    poll.start();
    // Posted to the main window, the trigger runs from the event loop inside waitFor below, and
    // its modal loop nests there.
    post(&m_principal, trigger);
    waitFor([state] { return state->answered; }, what);
    if (!state->failure.isEmpty())
        throw TourFailure(state->failure);
}

void ScreenTour::waitFor(const std::function<bool()>& condition, const char* what, int timeoutMs)
{
    // qWaitFor keeps processing events while it polls, so timers, page answers and posted actions
    // all run during any wait.
    if (!QTest::qWaitFor(condition, timeoutMs))
        throw TourFailure(QStringLiteral("timed out waiting for %1").arg(QLatin1String(what)));
}

void ScreenTour::shoot(const QString& name)
{
    // The camera only logs its failures; turning them into TourFailure stops the tour at the first
    // lost photograph.
    if (!m_camera.shoot(name))
        throw TourFailure(QStringLiteral("could not save the screenshot %1").arg(name));
}
