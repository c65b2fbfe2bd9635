/*
 * Exercises TGlimButton, a grouped, hover-aware push button, with real pointer moves and synthetic
 * mouse, touch, key and enter/leave events. init gives each test a fresh, shown and active 400x300
 * form, and addButton places buttons on it. All these buttons share a parent, so those with the
 * same nonzero group index act as one radio group, and cleanup deletes the form with everything on
 * it. Tests read the button's mouseInside, buttonHeld and isDown flags and count its OnClick,
 * OnEnter and OnExit signals. Further tests cover accelerators, hints, menus, repaint counts, the
 * WAV click sounds and the palette helpers.
 */
#include "controls/GlimButton.h"
#include "controls/GlimPalette.h"
#include "controls/GlimSound.h"
#include "support/SilentSoundServer.h"

#include <QApplication>
#include <QAudioDevice>
#include <QCursor>
#include <QEnterEvent>
#include <QFile>
#include <QMediaDevices>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <functional>
#include <memory>

using ButtonAction = std::function<void(TGlimButton&)>;
// Lets a std::function be stored in a QTest data column, as repaintRules does.
Q_DECLARE_METATYPE(ButtonAction)

namespace {

// Counts the paints a widget receives.
class PaintCounter final : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        // Returning false lets every paint still reach the button, so counting never changes what
        // is drawn.
        return false;
    }
};

void sendEnter(TGlimButton& button)
{
    // Sending the event directly makes the button see an enter without the real pointer moving,
    // which lets enterAndLeave send the same crossing twice.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&button, &enter);
}

void sendLeave(TGlimButton& button)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
}

// Puts the pointer over the given point of the widget, or far away.
void moveCursor(QWidget& widget, QPoint at)
{
    // Moving the real cursor makes the window system produce enter and leave events. processEvents
    // delivers those already queued; tests use QTRY_ macros where the events may come later.
    QCursor::setPos(widget.mapToGlobal(at));
    QApplication::processEvents();
}

void moveCursorAway()
{
    // A point far from the form, so no button is under the pointer.
    QCursor::setPos(QPoint(-500, -500));
    QApplication::processEvents();
}

// Presses and releases the left button over the button, with the pointer there.
void clickOn(TGlimButton& button, QPoint at = QPoint(10, 10))
{
    // The pointer goes over the button first, so the button has seen it enter before the press, as
    // with a real mouse.
    moveCursor(button, at);
    QTest::mousePress(&button, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, at);
}

// Runs the action on the next popup menu that opens, then closes it.
void onNextPopup(QObject* context, std::function<void(QWidget*)> action)
{
    // The timer is parented to context, so it is deleted with that object even if no popup ever
    // opens.
    auto* poll = new QTimer(context);
    poll->setInterval(5);
    // Polling every 5 ms from the event loop runs the action while the menu is open, even when the
    // call that showed it has not yet returned. The timer stops at the first popup, so only one
    // menu is handled.
    QObject::connect(poll, &QTimer::timeout, context, [poll, action] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            poll->stop();
            poll->deleteLater();
            action(popup);
            // Closing the popup ends the menu, so the code that opened it can carry on.
            popup->close();
        }
    });
    poll->start();
}

} // namespace

class TestGlimButton final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void initialValues();
    void downNeedsAGroup();
    void groupClicks_data();
    void groupClicks();
    void downSetterReleasesTheOthers();
    void groupIndexZeroClearsDown();
    void allowAllUpReachesPresentMembers();
    void clickAndStates();
    void fingerActsOnRelease();
    void pressMoveOffAndRelease_data();
    void pressMoveOffAndRelease();
    void leavingAndComingBackWhileHeld();
    void positionCheckEdges_data();
    void positionCheckEdges();
    void disabledButtonIgnoresInput();
    void enabledClearsTheFlags();
    void doubleClickIsTwoClicks();
    void enterAndLeave();
    void accelerator();
    void acceleratorByKeyboard_data();
    void acceleratorByKeyboard();
    void iconOnlyHint_data();
    void iconOnlyHint();
    void backgroundColourIsPaletteRelative();
    void dropDownMenu();
    void dropDownMenuForgottenWhenDestroyed();
    void popupMenuOnRightClick();
    void repaintRules_data();
    void repaintRules();
    void sounds();
    void palette();

private:
    // The defaults give an ungrouped button at (20, 20).
    TGlimButton* addButton(int groupIndex = 0, QPoint at = QPoint(20, 20));

    // Owns the form for one test; resetting it deletes every button added as its child.
    std::unique_ptr<QWidget> m_form;
    SilentSoundServer m_sound;
};

void TestGlimButton::initTestCase()
{
    // Sounds play into a silent sink, so the playing path runs too.
    QVERIFY(m_sound.start());
}

void TestGlimButton::init()
{
    // A fresh form per test keeps group membership and hover state from carrying over between
    // tests.
    m_form = std::make_unique<QWidget>();
    m_form->resize(400, 300);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    // Real pointer moves and key clicks reach the form only once it is exposed and active.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    moveCursorAway();
}

void TestGlimButton::cleanup()
{
    m_form.reset();
}

TGlimButton* TestGlimButton::addButton(int groupIndex, QPoint at)
{
    // Each button is a child of the form, and group membership depends on sharing that parent, as
    // downSetterReleasesTheOthers shows.
    auto* button = new TGlimButton(m_form.get());
    button->move(at);
    button->setGroupIndex(groupIndex);
    button->show();
    return button;
}

void TestGlimButton::initialValues()
{
    TGlimButton button;
    // The default 50x40 size is what positionCheckEdges measures its edge points against.
    QCOMPARE(button.size(), QSize(50, 40));
    QCOMPARE(button.options(), TGlimButtonOptions(TGlimButtonOption::boMonoDisplay) |
                                   TGlimButtonOption::boPopupMark | TGlimButtonOption::boShowBevel |
                                   TGlimButtonOption::boPushedEffect |
                                   TGlimButtonOption::boTransparentBitmaps);
    // Pins the numeric value of the default set: 0x3D has five bits set, one for each flag
    // compared above.
    QCOMPARE(button.options().toInt(), 0x3D);
    QVERIFY(button.isEnabled());
    // The button's own isEnabled hides QWidget::isEnabled. Both start true, but they differ after
    // setEnabled(false), as disabledButtonIgnoresInput shows.
    QVERIFY(button.QWidget::isEnabled());
    QVERIFY(!button.isDown());
    QCOMPARE(button.alignment(), TAlignment::taCenter);
    QCOMPARE(button.bitmapLayout(), TGlimButtonLayout::blBitmapTop);
    QCOMPARE(button.bevelStyle(), TBevelStyle::bsRaised);
    QCOMPARE(button.shadingType(), TGlimButtonShadingType::stMedium);
    QCOMPARE(button.shadowBorder(), 1);
    QCOMPARE(button.backgroundColor(), ColorNumber(0));
    QCOMPARE(button.unselectedFontColor(), QApplication::palette().color(QPalette::WindowText));
    QVERIFY(button.bitmap().isNull());
    QVERIFY(!button.mouseInside());
    QVERIFY(!button.buttonHeld());
    // The skinning code reaches the properties by their names too.
    QVERIFY(button.setProperty("TextMarginLeft", 7));
    QCOMPARE(button.textMarginLeft(), 7);
}

void TestGlimButton::downNeedsAGroup()
{
    TGlimButton* button = addButton(0);
    // With group index 0 the button has no group, so neither setDown nor a click leaves it down.
    button->setDown(true);
    QVERIFY(!button->isDown());
    clickOn(*button);
    QVERIFY(!button->isDown());
}

void TestGlimButton::groupClicks_data()
{
    QTest::addColumn<bool>("allowAllUp");
    QTest::newRow("radio") << false;
    QTest::newRow("all may be up") << true;
}

void TestGlimButton::groupClicks()
{
    QFETCH(bool, allowAllUp);
    TGlimButton* a = addButton(1, QPoint(10, 10));
    TGlimButton* b = addButton(1, QPoint(100, 10));
    TGlimButton* other = addButton(2, QPoint(200, 10));
    other->setDown(true);
    // AllowAllUp is set on a only, yet it governs b's second click because both buttons are
    // already in group 1.
    a->setAllowAllUp(allowAllUp);
    QSignalSpy clicks(a, &TGlimButton::OnClick);

    clickOn(*a);
    QVERIFY(a->isDown());
    QVERIFY(!b->isDown());
    QCOMPARE(clicks.count(), 1);

    clickOn(*b);
    QVERIFY(!a->isDown());
    QVERIFY(b->isDown());
    QVERIFY(other->isDown()); // another group is left alone

    clickOn(*b);
    // A second click on the down button raises it only when all may be up; as a radio group the
    // button stays down.
    QCOMPARE(b->isDown(), !allowAllUp);
    QVERIFY(!a->isDown());
}

void TestGlimButton::downSetterReleasesTheOthers()
{
    TGlimButton* a = addButton(3);
    TGlimButton* b = addButton(3);
    auto* elsewhere = new QWidget(m_form.get());
    auto* stranger = new TGlimButton(elsewhere);
    // stranger shares group index 3 but has a different parent.
    stranger->setGroupIndex(3);
    stranger->setDown(true);
    a->setDown(true);
    // Setting b down raises a, which is in the same group.
    b->setDown(true);
    QVERIFY(!a->isDown());
    QVERIFY(b->isDown());
    QVERIFY(stranger->isDown()); // another parent is another group
}

void TestGlimButton::groupIndexZeroClearsDown()
{
    TGlimButton* a = addButton(4);
    a->setDown(true);
    // Moving between nonzero groups keeps the down state; only index 0 clears it.
    a->setGroupIndex(5);
    QVERIFY(a->isDown());
    a->setGroupIndex(0);
    QVERIFY(!a->isDown());
}

void TestGlimButton::allowAllUpReachesPresentMembers()
{
    TGlimButton* a = addButton(1);
    TGlimButton* b = addButton(1);
    TGlimButton* c = addButton(2);
    a->setAllowAllUp(true);
    QVERIFY(b->allowAllUp());
    QVERIFY(!c->allowAllUp());
    // A button added to group 1 after the setting does not take it on. An ungrouped button's
    // setting changes no other button.
    TGlimButton* late = addButton(1);
    QVERIFY(!late->allowAllUp());
    TGlimButton* loner = addButton(0);
    loner->setAllowAllUp(true);
    QVERIFY(a->allowAllUp());
    QVERIFY(!c->allowAllUp());
}

void TestGlimButton::clickAndStates()
{
    TGlimButton* button = addButton();
    QSignalSpy clicks(button, &TGlimButton::OnClick);
    moveCursor(*button, QPoint(10, 10));
    // The enter from the real pointer move may arrive later, so the macro waits for it.
    QTRY_VERIFY(button->mouseInside()); // the pointer came over it: hover

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    // The press marks the button held but clicks nothing; OnClick fires on the release.
    QVERIFY(button->buttonHeld());
    QVERIFY(button->mouseInside());
    QCOMPARE(clicks.count(), 0);

    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicks.count(), 1);
    QVERIFY(!button->buttonHeld());
    QVERIFY(button->mouseInside());

    moveCursorAway();
    QTRY_VERIFY(!button->mouseInside());
}

void TestGlimButton::fingerActsOnRelease()
{
    // A finger never hovers: the press alone must make the release a click,
    // and a finger that slides off clicks nothing.
    QPointingDevice* finger = QTest::createTouchDevice();
    TGlimButton* button = addButton(0, QPoint(20, 20));
    QSignalSpy clicks(button, &TGlimButton::OnClick);
    // Touch points are given in form coordinates, so the centre comes from the button's geometry
    // in its parent.
    const QPoint inside = button->geometry().center();
    QTest::touchEvent(m_form.get(), finger).press(0, inside);
    // The touch press reaches the button through the event loop, hence the waiting macros; the
    // press alone marks it held, with no hover before it.
    QTRY_VERIFY(button->buttonHeld());
    QCOMPARE(clicks.count(), 0);
    QTest::touchEvent(m_form.get(), finger).release(0, inside);
    QTRY_COMPARE(clicks.count(), 1);

    QTest::touchEvent(m_form.get(), finger).press(0, inside);
    QTRY_VERIFY(button->buttonHeld());
    // (380, 280) is inside the form but far from the button, so the release there must not click.
    QTest::touchEvent(m_form.get(), finger).move(0, QPoint(380, 280));
    QTest::touchEvent(m_form.get(), finger).release(0, QPoint(380, 280));
    QTRY_VERIFY(!button->buttonHeld());
    QCOMPARE(clicks.count(), 1);
}

void TestGlimButton::pressMoveOffAndRelease_data()
{
    QTest::addColumn<bool>("byWindowSystem"); // the pointer really moves, or a held drag
    QTest::newRow("pointer moved away") << true;
    QTest::newRow("dragged off") << false;
}

void TestGlimButton::pressMoveOffAndRelease()
{
    QFETCH(bool, byWindowSystem);
    TGlimButton* a = addButton(1, QPoint(10, 10));
    TGlimButton* b = addButton(1, QPoint(100, 10));
    // b is down so the test can check that a cancelled click on a leaves the group's down button
    // alone.
    b->setDown(true);
    QSignalSpy clicks(a, &TGlimButton::OnClick);
    QSignalSpy exits(a, &TGlimButton::OnExit);

    moveCursor(*a, QPoint(10, 10));
    QTest::mousePress(a, Qt::LeftButton, {}, QPoint(10, 10));
    // The true row moves the real pointer away; the false row drags the held mouse out with a move
    // event that only the button sees.
    if (byWindowSystem) {
        moveCursorAway();
    } else {
        QTest::mouseMove(a, QPoint(200, 200));
    }
    QTRY_VERIFY(!a->mouseInside());
    // Either way of leaving reports exactly one OnExit.
    QCOMPARE(exits.count(), 1);
    QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(200, 200));

    // Releasing outside cancels the click: no OnClick, a stays up, b stays down and the hold ends.
    QCOMPARE(clicks.count(), 0);
    QVERIFY(!a->isDown());
    QVERIFY(b->isDown());
    QVERIFY(!a->buttonHeld());
}

void TestGlimButton::leavingAndComingBackWhileHeld()
{
    TGlimButton* button = addButton();
    QSignalSpy clicks(button, &TGlimButton::OnClick);
    QSignalSpy enters(button, &TGlimButton::OnEnter);
    moveCursor(*button, QPoint(10, 10));
    QTRY_COMPARE(enters.count(), 1);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    // Moves made while pressed reach the button even outside it. At x = -20 it counts itself
    // outside but stays held.
    QTest::mouseMove(button, QPoint(-20, 10));
    QVERIFY(!button->mouseInside());
    QVERIFY(button->buttonHeld());
    QTest::mouseMove(button, QPoint(20, 10));
    QVERIFY(button->mouseInside());
    // Coming back counts as a second enter, and the release inside still clicks.
    QCOMPARE(enters.count(), 2);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(clicks.count(), 1);
}

void TestGlimButton::positionCheckEdges_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<bool>("inside");
    // The data show that column 0 and row 0 count as outside, while (49, 39), the last pixel of
    // the 50x40 button, counts as inside.
    QTest::newRow("leftmost column is outside") << QPoint(0, 10) << false;
    QTest::newRow("top row is outside") << QPoint(10, 0) << false;
    QTest::newRow("next column is inside") << QPoint(1, 10) << true;
    QTest::newRow("rightmost column is inside") << QPoint(49, 39) << true;
}

void TestGlimButton::positionCheckEdges()
{
    QFETCH(QPoint, cursor);
    QFETCH(bool, inside);
    TGlimButton* button = addButton();
    QSignalSpy clicks(button, &TGlimButton::OnClick);
    clickOn(*button, cursor);
    // The click happened; the check after it decides whether the look is hover.
    QCOMPARE(clicks.count(), 1);
    // Every row clicks once, so only the inside flag varies with the point.
    QCOMPARE(button->mouseInside(), inside);
}

void TestGlimButton::disabledButtonIgnoresInput()
{
    TGlimButton* button = addButton(1);
    QSignalSpy clicks(button, &TGlimButton::OnClick);
    QSignalSpy enters(button, &TGlimButton::OnEnter);
    button->setEnabled(false);
    QVERIFY(button->QWidget::isEnabled()); // the widget still gets the mouse
    clickOn(*button);
    QCOMPARE(clicks.count(), 0);
    QVERIFY(!button->buttonHeld());
    QVERIFY(!button->isDown());
    // The pointer move in clickOn still reports one enter while the button is disabled.
    QCOMPARE(enters.count(), 1); // entering is still reported
    // A disabled button also rejects accelerators.
    QVERIFY(!button->dialogChar(QChar(u'x')));
}

void TestGlimButton::enabledClearsTheFlags()
{
    TGlimButton* grouped = addButton(1);
    grouped->setDown(true);
    moveCursor(*grouped, QPoint(10, 10));
    QTest::mousePress(grouped, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(grouped->buttonHeld());
    // Disabling mid-press clears the held and inside flags but keeps the button down in its group.
    grouped->setEnabled(false);
    QVERIFY(!grouped->buttonHeld());
    QVERIFY(!grouped->mouseInside());
    QVERIFY(grouped->isDown()); // a group keeps its down button
    QTest::mouseRelease(grouped, Qt::LeftButton, {}, QPoint(10, 10));

    grouped->setEnabled(true);
    // Re-enabling does not restore the inside flag, even though the pointer is still over the
    // button.
    QVERIFY(!grouped->mouseInside());
    QVERIFY(grouped->isDown());
}

void TestGlimButton::doubleClickIsTwoClicks()
{
    TGlimButton* button = addButton();
    QSignalSpy clicks(button, &TGlimButton::OnClick);
    moveCursor(*button, QPoint(10, 10));
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
    // The double-click event and its release count as a second click, so a fast pair of clicks
    // gives two OnClick signals.
    QTest::mouseDClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicks.count(), 2);
}

void TestGlimButton::enterAndLeave()
{
    TGlimButton* button = addButton();
    QSignalSpy enters(button, &TGlimButton::OnEnter);
    QSignalSpy exits(button, &TGlimButton::OnExit);
    sendEnter(*button);
    // A second enter with no leave in between is not reported again.
    sendEnter(*button); // one crossing is reported once
    QCOMPARE(enters.count(), 1);
    QVERIFY(button->mouseInside());
    sendLeave(*button);
    QCOMPARE(exits.count(), 1);
    QVERIFY(!button->mouseInside());
}

void TestGlimButton::accelerator()
{
    TGlimButton* a = addButton(1);
    TGlimButton* b = addButton(1);
    a->setCaption(QStringLiteral("&Guardar"));
    b->setDown(true);
    QSignalSpy clicks(a, &TGlimButton::OnClick);

    // u is in the caption but not marked by &, so it does not match.
    QVERIFY(!a->dialogChar(QChar(u'u')));
    QCOMPARE(clicks.count(), 0);
    // The marked letter matches in lower case. A matched accelerator acts like a click: OnClick
    // fires, a goes down and b comes up, with no hold or hover.
    QVERIFY(a->dialogChar(QChar(u'g')));
    QCOMPARE(clicks.count(), 1);
    QVERIFY(a->isDown());
    QVERIFY(!b->isDown());
    QVERIFY(!a->buttonHeld());
    QVERIFY(!a->mouseInside()); // the pointer is elsewhere

    a->hide();
    // A hidden button ignores its accelerator.
    QVERIFY(!a->dialogChar(QChar(u'G')));
    QCOMPARE(clicks.count(), 1);
}

void TestGlimButton::acceleratorByKeyboard_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("character alone") << Qt::KeyboardModifiers();
    QTest::newRow("shifted") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("with Alt") << Qt::KeyboardModifiers(Qt::AltModifier);
}

void TestGlimButton::acceleratorByKeyboard()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TGlimButton* button = addButton();
    button->setCaption(QStringLiteral("En&viar"));
    QSignalSpy clicks(button, &TGlimButton::OnClick);
    // The key goes to the form. The button still clicks with no modifier, with Shift or with Alt.
    QTest::keyClick(m_form.get(), Qt::Key_V, modifiers);
    QCOMPARE(clicks.count(), 1);
    // E is in the caption but not marked, so it clicks nothing.
    QTest::keyClick(m_form.get(), Qt::Key_E, modifiers);
    QCOMPARE(clicks.count(), 1);

    // Without & the caption has no accelerator.
    button->setCaption(QStringLiteral("Enviar"));
    QTest::keyClick(m_form.get(), Qt::Key_V, modifiers);
    QCOMPARE(clicks.count(), 1);
}

void TestGlimButton::iconOnlyHint_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("hintWithIconOnly");
    QTest::addColumn<bool>("showHintWithIconOnly");
    QTest::addColumn<QString>("hintAfterwards");
    QTest::addColumn<bool>("showHintAfterwards");
    // With no hint of its own, icon-only mode shows the caption without its & as the hint and
    // turns showHint on. Clearing the option brings back the empty hint with showHint off. An own
    // hint is kept, and showHint stays off, so no tooltip appears.
    QTest::newRow("no hint") << ""
                             << "Guardar" << true << "" << false;
    QTest::newRow("own hint") << "Guarda los datos"
                              << "Guarda los datos" << false << "Guarda los datos" << false;
}

void TestGlimButton::iconOnlyHint()
{
    QFETCH(QString, hint);
    QFETCH(QString, hintWithIconOnly);
    QFETCH(bool, showHintWithIconOnly);
    QFETCH(QString, hintAfterwards);
    QFETCH(bool, showHintAfterwards);
    TGlimButton* button = addButton();
    button->setCaption(QStringLiteral("&Guardar"));
    button->setHint(hint);
    button->setOptions(button->options() | TGlimButtonOption::boIconOnly);
    QCOMPARE(button->hint(), hintWithIconOnly);
    QCOMPARE(button->showHint(), showHintWithIconOnly);
    // A ToolTip help event asks the button for its tooltip; QToolTip::text then shows whether one
    // was displayed.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(button, &help);
    QCOMPARE(QToolTip::text(), showHintWithIconOnly ? hintWithIconOnly : QString());
    // Hides the tooltip so its text cannot affect later checks.
    QToolTip::hideText();
    button->setOptions(button->options() & ~TGlimButtonOptions(TGlimButtonOption::boIconOnly));
    QCOMPARE(button->hint(), hintAfterwards);
    QCOMPARE(button->showHint(), showHintAfterwards);
}

void TestGlimButton::backgroundColourIsPaletteRelative()
{
    TGlimButton* button = addButton();
    button->setBackgroundColor(clBtnFace);
    // Both stored numbers have 0x02 as their top byte. For the QColor, red 0x11 sits in the lowest
    // byte and blue 0x33 in the third.
    QCOMPARE(button->backgroundColor(), ColorNumber(0x0200000F));
    button->setBackgroundColor(QColor(0x11, 0x22, 0x33));
    QCOMPARE(button->backgroundColor(), ColorNumber(0x02332211));
}

void TestGlimButton::dropDownMenu()
{
    TGlimButton* button = addButton(1, QPoint(30, 40));
    QMenu menu;
    menu.addAction(QStringLiteral("Uno"));
    button->setDropDownMenu(&menu);
    QSignalSpy clicks(button, &TGlimButton::OnClick);

    QPoint shownAt;
    bool heldWhileOpen = false;
    // The watcher is set before the click because the menu opens inside clickOn.
    onNextPopup(this, [&](QWidget* popup) {
        heldWhileOpen = button->buttonHeld();
        shownAt = popup->pos();
    });
    clickOn(*button);
    QVERIFY(heldWhileOpen);
    // The menu opens at the button's bottom-left corner, in global coordinates.
    QCOMPARE(shownAt, button->mapToGlobal(QPoint(0, button->height())));
    // Opening the drop-down replaces the click. No OnClick fires, the hold ends once the menu
    // closes, and the button is not left down even in group 1.
    QCOMPARE(clicks.count(), 0);
    QVERIFY(!button->buttonHeld());
    QVERIFY(!button->isDown());
}

void TestGlimButton::dropDownMenuForgottenWhenDestroyed()
{
    TGlimButton* button = addButton();
    auto* menu = new QMenu;
    button->setDropDownMenu(menu);
    QCOMPARE(button->dropDownMenu(), menu);
    delete menu;
    // Deleting the menu clears the button's reference to it.
    QVERIFY(button->dropDownMenu() == nullptr);
    QSignalSpy clicks(button, &TGlimButton::OnClick);
    clickOn(*button);
    // With the menu gone, a click emits OnClick again.
    QCOMPARE(clicks.count(), 1);
}

void TestGlimButton::popupMenuOnRightClick()
{
    TGlimButton* button = addButton();
    QMenu menu;
    menu.addAction(QStringLiteral("Uno"));
    button->setPopupMenu(&menu);
    bool shown = false;
    onNextPopup(this, [&](QWidget*) { shown = true; });
    QSignalSpy clicks(button, &TGlimButton::OnClick);
    moveCursor(*button, QPoint(10, 10));
    // A right click opens the popup menu instead of clicking, and the button stays hovered but not
    // held.
    QTest::mousePress(button, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseRelease(button, Qt::RightButton, {}, QPoint(10, 10));
    QVERIFY(shown);
    QCOMPARE(clicks.count(), 0);
    QVERIFY(button->mouseInside());
    QVERIFY(!button->buttonHeld());
}

void TestGlimButton::repaintRules_data()
{
    QTest::addColumn<ButtonAction>("prepare");
    QTest::addColumn<ButtonAction>("change");
    QTest::addColumn<int>("atOnce"); // paints before events are processed
    QTest::addColumn<bool>("later"); // a paint is pending afterwards

    const ButtonAction none = [](TGlimButton&) {
    };
    const QImage picture(8, 8, QImage::Format_RGB32);
    // Assigning the current alignment still repaints at once, while assigning the same layout or
    // word wrap paints nothing.
    QTest::newRow("Alignment, same value")
        << none << ButtonAction([](TGlimButton& b) { b.setAlignment(b.alignment()); }) << 1
        << false;
    QTest::newRow("BevelStyle") << none << ButtonAction([](TGlimButton& b) {
        b.setBevelStyle(TBevelStyle::bsLowered);
    }) << 1 << false;
    QTest::newRow("Layout, same value")
        << none << ButtonAction([](TGlimButton& b) { b.setBitmapLayout(b.bitmapLayout()); }) << 0
        << false;
    QTest::newRow("Layout") << none << ButtonAction([](TGlimButton& b) {
        b.setBitmapLayout(TGlimButtonLayout::blBitmapLeft);
    }) << 1 << false;
    QTest::newRow("UnselectedFontColor")
        << none << ButtonAction([](TGlimButton& b) { b.setUnselectedFontColor(Qt::red); }) << 1
        << false;
    QTest::newRow("WordWrap, same value")
        << none << ButtonAction([](TGlimButton& b) { b.setWordWrap(false); }) << 0 << false;
    // Turning on the click sound also repaints once.
    QTest::newRow("SoundClick") << none
                                << ButtonAction([](TGlimButton& b) { b.setSoundClick(true); }) << 1
                                << false;
    // AllowAllUp paints nothing.
    QTest::newRow("AllowAllUp") << none
                                << ButtonAction([](TGlimButton& b) { b.setAllowAllUp(true); }) << 0
                                << false;
    QTest::newRow("Bitmap") << none
                            << ButtonAction([picture](TGlimButton& b) { b.setBitmap(picture); })
                            << 1 << false;
    QTest::newRow("NoFocusBitmap")
        << none << ButtonAction([picture](TGlimButton& b) { b.setNoFocusBitmap(picture); }) << 1
        << false;
    // A new down bitmap paints nothing while the button is enabled and up. A disabled bitmap
    // repaints once the prepare step has disabled the button.
    QTest::newRow("DownBitmap, enabled")
        << none << ButtonAction([picture](TGlimButton& b) { b.setDownBitmap(picture); }) << 0
        << false;
    QTest::newRow("DisabledBitmap, disabled")
        << ButtonAction([](TGlimButton& b) { b.setEnabled(false); })
        << ButtonAction([picture](TGlimButton& b) { b.setDisabledBitmap(picture); }) << 1 << false;
    QTest::newRow("Caption") << none << ButtonAction([](TGlimButton& b) {
        b.setCaption(QStringLiteral("Menú"));
    }) << 1 << false;
    // In icon-only mode a caption change paints nothing.
    QTest::newRow("Caption, icon only") << ButtonAction([](TGlimButton& b) {
        b.setOptions(b.options() | TGlimButtonOption::boIconOnly);
    }) << ButtonAction([](TGlimButton& b) { b.setCaption(QStringLiteral("Menú")); })
                                        << 0 << false;
    QTest::newRow("Down") << none << ButtonAction([](TGlimButton& b) { b.setDown(true); }) << 1
                          << false;
    QTest::newRow("Enabled") << none << ButtonAction([](TGlimButton& b) { b.setEnabled(false); })
                             << 1 << false;
    QTest::newRow("Options") << none << ButtonAction([](TGlimButton& b) { b.setOptions({}); }) << 1
                             << false;
    QTest::newRow("BackgroundColor")
        << none << ButtonAction([](TGlimButton& b) { b.setBackgroundColor(clBtnFace); }) << 1
        << false;
    // A palette change paints nothing at once but leaves one paint pending.
    QTest::newRow("Palette, later")
        << none << ButtonAction([](TGlimButton& b) { b.setGlimPalette(new TGlimPalette(&b)); }) << 0
        << true;
    // The text margin paints nothing, now or later.
    QTest::newRow("TextMarginLeft")
        << none << ButtonAction([](TGlimButton& b) { b.setTextMarginLeft(4); }) << 0 << false;
}

void TestGlimButton::repaintRules()
{
    QFETCH(ButtonAction, prepare);
    QFETCH(ButtonAction, change);
    QFETCH(int, atOnce);
    QFETCH(bool, later);
    TGlimButton* button = addButton(1);
    prepare(*button);
    // Flushes paints left over from show and prepare before the counter is installed, so only the
    // paints caused by change are counted.
    QTest::qWait(0);
    QApplication::processEvents();
    PaintCounter counter;
    button->installEventFilter(&counter);
    change(*button);
    // Paints seen before any event processing can only be immediate repaints done inside change.
    QCOMPARE(counter.count, atOnce);
    QApplication::processEvents();
    // After event processing, a queued update shows as one extra paint.
    QCOMPARE(counter.count, atOnce + (later ? 1 : 0));
}

void TestGlimButton::sounds()
{
    // Both sounds are in the program, as small WAV files; names ignore case.
    for (const QString& name : {QStringLiteral("TICK1"), QStringLiteral("tick2")}) {
        // SoundResourceFile turns a sound name into a path QFile can open.
        QFile file(SoundResourceFile(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        const QByteArray bytes = file.readAll();
        const WavSound sound = DecodeWav(bytes);
        QVERIFY(sound.isValid());
        QCOMPARE(sound.format.sampleRate(), 44100);
        QCOMPARE(sound.format.channelCount(), 1);
        QCOMPARE(sound.format.sampleFormat(), QAudioFormat::Int16);
        // The samples are everything after a 44-byte header.
        QCOMPARE(sound.samples.size(), bytes.size() - 44);
        // A short click: between 10 and 100 ms.
        QVERIFY(sound.format.durationForBytes(sound.samples.size()) > 10000);
        QVERIFY(sound.format.durationForBytes(sound.samples.size()) < 100000);
        // A file cut to 40 bytes, shorter than the header, and a 16-byte header stub both decode
        // as invalid.
        QVERIFY(!DecodeWav(bytes.left(40)).isValid());
        QVERIFY(!DecodeWav(QByteArray("RIFF0000WAVEdata")).isValid());
    }
    // An unknown name or an empty one gives an empty path.
    QVERIFY(SoundResourceFile(QStringLiteral("TICK3")).isEmpty());
    QVERIFY(SoundResourceFile(QString()).isEmpty());

    // Playing never fails, with or without an audio device.
    TGlimButton* button = addButton();
    button->setSoundMouseIn(true);
    button->setSoundMouseInResource(QStringLiteral("TICK1"));
    button->setSoundClick(true);
    button->setSoundClickDouble(true);
    button->setSoundClickResource(QStringLiteral("TICK2"));
    QSignalSpy clicks(button, &TGlimButton::OnClick);
    // With the enter and click sounds on, one click still emits exactly one OnClick.
    // PlayResourceSound takes an unknown name without changing that.
    clickOn(*button);
    PlayResourceSound(QStringLiteral("NO_SUCH_SOUND"));
    QCOMPARE(clicks.count(), 1);
    // With no audio output device, the playback count is not checked.
    if (QMediaDevices::defaultAudioOutput().isNull())
        return;
    // Each sound plays to its end and lets go of its output; a sound played
    // again starts over.
    QVERIFY(PlayingResourceSounds() >= 1);
    PlayResourceSound(QStringLiteral("TICK1"));
    // QTRY_COMPARE waits until every playing sound has finished.
    QTRY_COMPARE(PlayingResourceSounds(), 0);
}

void TestGlimButton::palette()
{
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6)});
    TGlimPalette palette;
    QVERIFY(!palette.hasPalette());
    palette.setPalBMP(indexed);
    // colors returns the indexed image's colour table, and palBMP keeps the image itself.
    QCOMPARE(palette.colors(), (QList<QRgb>{qRgb(1, 2, 3), qRgb(4, 5, 6)}));
    QCOMPARE(palette.palBMP().size(), QSize(4, 4));

    // A picture without a colour table gives no palette.
    palette.setPalBMP(QImage(2, 2, QImage::Format_RGB32));
    QVERIFY(!palette.hasPalette());

    QList<QRgb> many(300, qRgb(9, 9, 9));
    // DuplicatePalette keeps at most 256 entries, so 300 give 256, and an empty list stays empty.
    QCOMPARE(DuplicatePalette(many).size(), 256);
    QVERIFY(DuplicatePalette({}).isEmpty());

    TGlimButton* button = addButton();
    button->setGlimPalette(&palette);
    // The button hands back the same palette pointer it was given.
    QCOMPARE(button->glimPalette(), &palette);
}

QTEST_MAIN(TestGlimButton)
#include "tst_glimbutton.moc"
