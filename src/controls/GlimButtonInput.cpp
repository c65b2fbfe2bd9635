/*
 * Turns mouse, touch, accelerator-key and tooltip events into the button's held, hover and down
 * state, and into OnClick, OnEnter and OnExit. A left press goes through press, which sets the
 * held flag and then either waits for the release or runs the drop-down menu modally. The release
 * goes through release, which applies the radio-group rules and clicks only if the pointer is
 * still inside. Entry and leave reports from the window system, from moves while held and from
 * touch all meet in mouseEntered and mouseLeft, which m_pointerOver makes idempotent. Every call
 * that can run other code is followed by a QPointer check, since the button may be gone.
 */
#include "controls/GlimButton.h"

#include "controls/GlimCaption.h"
#include "controls/GlimSound.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcutEvent>
#include <QToolTip>

QList<TGlimButton*> TGlimButton::groupMembers() const
{
    QList<TGlimButton*> members;
    // A button without a parent has no group.
    if (!parentWidget())
        return members;
    for (QObject* child : parentWidget()->children()) {
        auto* other = qobject_cast<TGlimButton*>(child);
        if (other && other != this && other->m_groupIndex == m_groupIndex)
            members.append(other);
    }
    return members;
}

bool TGlimButton::checkPosition()
{
    // The button's leftmost column and top row count as outside.
    const QPoint global = QCursor::pos();
    const QPoint at = parentWidget() ? parentWidget()->mapFromGlobal(global) : global;
    // Strict comparisons in parent coordinates. For a button at x 10 and width 50, parent x 11 to
    // 59 is inside, while 10 and 60 are not.
    const bool inside =
        x() < at.x() && at.x() < x() + width() && y() < at.y() && at.y() < y() + height();
    if (!inside)
        m_mouseInside = false;
    return inside;
}

void TGlimButton::cancelMouseCapture()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

void TGlimButton::click()
{
    emit OnClick();
}

void TGlimButton::press()
{
    // The window is raised and activated even when the button is disabled or hidden.
    QWidget* form = window();
    if (form && !form->isActiveWindow()) {
        form->raise();
        form->activateWindow();
    }
    if (!m_enabled || !isVisible())
        return;
    m_buttonHeld = true;
    m_mouseInside = true;
    repaint();
    if (m_soundClick)
        PlayResourceSound(m_soundClickResource);
    // Without a drop-down menu the press's own mouse grab brings the release here.
    if (!m_dropDownMenu)
        return;
    const QPointer<TGlimButton> self(this);
    // exec blocks until the menu closes. The menu opens at the button's bottom-left corner.
    m_dropDownMenu->exec(mapToGlobal(QPoint(0, height())));
    // The menu's event loop may have run anything, even freed this button.
    if (!self)
        return;
    // The held look ends here, so the matching mouse release finds m_buttonHeld false and release
    // does nothing.
    cancelMouseCapture();
    checkPosition();
    m_buttonHeld = false;
    repaint();
}

void TGlimButton::release()
{
    // A release without a matching press, or after a drop-down menu, is ignored.
    if (!m_enabled || !isVisible() || !m_buttonHeld)
        return;
    m_buttonHeld = false;
    // Radio rules: a down button lifts only when AllowAllUp is set; an up button goes down after
    // every other down member has been lifted.
    if (m_mouseInside && m_groupIndex != 0) {
        if (m_down) {
            if (m_allowAllUp)
                setDown(false);
        } else {
            for (TGlimButton* other : groupMembers()) {
                if (other->m_down)
                    other->setDown(false);
            }
            setDown(true);
        }
    }
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    // Releasing outside the button cancels the click.
    if (!m_mouseInside)
        return;
    checkPosition();
    update();
    // An OnClick handler may delete the button, so the second click sound checks self first. A
    // button with a drop-down menu never clicks.
    const QPointer<TGlimButton> self(this);
    if (!m_dropDownMenu)
        click();
    if (self && m_soundClick && m_soundClickDouble)
        PlayResourceSound(m_soundClickResource);
}

void TGlimButton::rightButtonUp()
{
    if (!m_popupMenu)
        return;
    const QPointer<TGlimButton> self(this);
    m_popupMenu->exec(QCursor::pos());
    if (!self)
        return;
    cancelMouseCapture();
    // Assumes the pointer is inside, then lets checkPosition clear that if the cursor ended up
    // outside the button.
    m_mouseInside = true;
    checkPosition();
    m_buttonHeld = false;
    repaint();
}

void TGlimButton::mouseEntered()
{
    if (m_pointerOver)
        return;
    m_pointerOver = true;
    m_mouseInside = true;
    if (m_soundMouseIn)
        PlayResourceSound(m_soundMouseInResource);
    // The down and disabled looks ignore hover, so only the other states repaint.
    if (!m_down && m_enabled)
        repaint();
    emit OnEnter();
}

void TGlimButton::mouseLeft()
{
    if (!m_pointerOver)
        return;
    m_pointerOver = false;
    m_mouseInside = false;
    if (!m_down && m_enabled)
        repaint();
    emit OnExit();
}

bool TGlimButton::dialogChar(QChar typed)
{
    // IsAccelerator decides whether the typed character matches the caption's accelerator.
    if (!IsAccelerator(typed, m_caption) || !m_enabled || !isVisible())
        return false;
    const QPointer<TGlimButton> self(this);
    m_mouseInside = true;
    m_buttonHeld = false;
    repaint();
    // Shows the hover look, then the press, then the release, letting each one paint. A handler
    // run during processEvents may destroy the button; the character still counts as handled.
    QApplication::processEvents();
    if (!self)
        return true;
    press();
    QApplication::processEvents();
    if (!self)
        return true;
    release();
    QApplication::processEvents();
    // Drops the hover look if the pointer is not really over the button.
    if (self && !checkPosition())
        repaint();
    return true;
}

void TGlimButton::updateShortcuts()
{
    for (int id : std::as_const(m_shortcutIds))
        releaseShortcut(id);
    m_shortcutIds.clear();
    const QChar accel = AcceleratorChar(m_caption);
    if (accel.isNull())
        return;
    // mnemonic turns "&" plus the character into Alt plus its key; if the result is empty, nothing
    // is grabbed.
    const QKeySequence alt = QKeySequence::mnemonic(QStringLiteral("&") + accel);
    if (alt.isEmpty())
        return;
    // The character alone, shifted or with Alt; edit boxes keep their typing.
    const QKeyCombination key = alt[0].key();
    // For accelerator S this grabs S, Shift+S and Alt+S, each under its own id.
    for (const QKeyCombination combo : {key, QKeyCombination(Qt::ShiftModifier, key.key()), alt[0]})
        m_shortcutIds.append(grabShortcut(QKeySequence(combo)));
}

bool TGlimButton::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Shortcut: {
        const QKeySequence& keys = static_cast<QShortcutEvent*>(e)->key();
        if (!keys.isEmpty()) {
            // Modifiers are dropped, so each of the three grabbed sequences gives dialogChar the
            // bare key's text, such as "S" for Shift+S.
            const QString text = QKeySequence(keys[0].key()).toString();
            if (text.size() == 1 && dialogChar(text.at(0)))
                return true;
        }
        break;
    }
    case QEvent::ToolTip:
        if (m_showHint && !m_hint.isEmpty())
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), m_hint, this);
        else
            QToolTip::hideText();
        // Tooltip events are always consumed; without a shown hint, any open tooltip is hidden.
        return true;
    default:
        break;
    }
    return QWidget::event(e);
}

namespace {

// A finger gives no hover: it comes over the button as it presses and goes
// when it lifts.
bool fromFinger(const QMouseEvent* e)
{
    return e->device() && e->device()->type() == QInputDevice::DeviceType::TouchScreen;
}

} // namespace

void TGlimButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        if (fromFinger(e))
            mouseEntered();
        press();
    }
    // Every press is accepted, whatever the button, so none reaches the parent.
    e->accept();
}

void TGlimButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // No double clicks: a quick second click is a second press.
    mousePressEvent(e);
}

void TGlimButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        const QPointer<TGlimButton> self(this);
        release();
        // A lifting finger also leaves the button; this is skipped if the click handler destroyed
        // it.
        if (self && fromFinger(e))
            mouseLeft();
    } else if (e->button() == Qt::RightButton) {
        rightButtonUp();
    }
    e->accept();
}

void TGlimButton::mouseMoveEvent(QMouseEvent* e)
{
    // While held the button has the mouse: crossing its edge is leaving or
    // coming back.
    if (m_buttonHeld) {
        if (rect().contains(e->position().toPoint()))
            mouseEntered();
        else
            mouseLeft();
    }
    e->accept();
}

void TGlimButton::enterEvent(QEnterEvent*)
{
    mouseEntered();
}

void TGlimButton::leaveEvent(QEvent*)
{
    mouseLeft();
}

void TGlimButton::contextMenuEvent(QContextMenuEvent* e)
{
    // A button with a popup menu shows it on the right button's release.
    if (m_popupMenu)
        e->accept();
    else
        e->ignore();
}
