/*
 * Shows, places and hides the on-screen keyboard for whichever editable text field has the focus.
 * The constructor subscribes to the application's focus changes and filters every event in the
 * program. Focus changes go through follow(), which keeps the widget only if it is an editable
 * field and then shows or hides the keyboard. Presses and releases in the filter hide the keyboard
 * or bring it back without moving the focus. showKeyboard creates the keyboard on first use as a
 * child of the field's window and re-parents it when the window changes. It then sizes the keys
 * from the screen's density and the docking area, and lets Place choose between the bottom and the
 * top of that area.
 */
#include "controls/KeyboardDock.h"

#include "controls/OnScreenKeyboard.h"
#include "core/KeyboardMode.h"
#include "core/Logging.h"

#include <QApplication>
#include <QInputDevice>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>

#include <cmath>

namespace {

// Over its window, never the active one: the field keeps the focus.
constexpr Qt::WindowFlags kFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint;
// Upper bound in pixels for a key's height, applied both to the millimetre minimum and to the
// share of the area's height.
constexpr int kLargestKey = 96;

} // namespace

KeyboardDock::KeyboardDock(QObject* parent)
    : QObject(parent)
{
    // The slot ignores the old and new widgets the signal passes and reads the current focus
    // widget itself.
    connect(qApp, &QApplication::focusChanged, this, &KeyboardDock::focusChanged);
    // An application-wide filter sees presses on every widget of every window, including the
    // keyboard's own keys, which eventFilter must tell apart from taps elsewhere.
    qApp->installEventFilter(this);
}

KeyboardDock::~KeyboardDock()
{
    // The keyboard is a child of the field's window, which may already have destroyed it; the
    // QPointer is then null and deleting null does nothing.
    delete m_keyboard.data();
}

void KeyboardDock::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Re-reads the current focus, so enabling shows the keyboard at once for a field that is
    // already focused and disabling hides it.
    follow(QApplication::focusWidget());
}

void KeyboardDock::setArea(const QRect& area)
{
    m_area = area;
    // Only a keyboard that is visible moves to the new area at once; a hidden one takes the area
    // at its next show.
    if (keyboard())
        showKeyboard();
}

OnScreenKeyboard* KeyboardDock::keyboard() const
{
    // A keyboard that has been created but is hidden counts as none here, so callers can test for
    // visibility through this.
    return m_keyboard && m_keyboard->isVisible() ? m_keyboard.data() : nullptr;
}

bool KeyboardDock::IsTextField(const QWidget* widget)
{
    // Disabled and read-only editors, and every other widget type, get no keyboard.
    if (!widget || !widget->isEnabled())
        return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return false;
}

bool KeyboardDock::TouchScreenPresent()
{
    const QList<const QInputDevice*> devices = QInputDevice::devices();
    return std::any_of(devices.cbegin(), devices.cend(), [](const QInputDevice* device) {
        return device->type() == QInputDevice::DeviceType::TouchScreen;
    });
}

bool KeyboardDock::WantedFor(const QString& setting)
{
    std::optional<KeyboardMode> mode = ParseKeyboardMode(setting);
    // An unknown word is logged and treated as Auto, so the decision then rests on whether a touch
    // screen is attached.
    if (!mode) {
        qCWarning(lcControls).noquote()
            << "TecladoEnPantalla" << setting << "is not SI, NO or AUTO; AUTO is used";
        mode = KeyboardMode::Auto;
    }
    const bool touch = TouchScreenPresent();
    const bool wanted = KeyboardWanted(*mode, touch);
    qCInfo(lcControls) << "on-screen keyboard" << (wanted ? "on" : "off") << "; touch screen"
                       << touch;
    return wanted;
}

QRect KeyboardDock::Place(const QRect& area, const QSize& keyboard, const QRect& field)
{
    // Example: in a 1280×800 area at the origin with a 1000×300 keyboard, left is 140, bottom
    // spans y 500 to 799 and top spans y 0 to 299. A field at y 600 overlaps only bottom, so top
    // is chosen.
    const int left = area.left() + (area.width() - keyboard.width()) / 2;
    // QRect::bottom() is the last row inside the rect, so the +1 makes the keyboard end exactly on
    // the area's edge.
    const QRect bottom(QPoint(left, area.bottom() + 1 - keyboard.height()), keyboard);
    const QRect top(QPoint(left, area.top()), keyboard);
    if (!field.isValid() || !bottom.intersects(field))
        return bottom;
    if (!top.intersects(field))
        return top;
    // Both overlap: a field from y 250 to 649 covers 50 rows of top and 150 of bottom, so top
    // wins; on a tie bottom is kept.
    return field.intersected(top).height() < field.intersected(bottom).height() ? top : bottom;
}

bool KeyboardDock::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only presses and the mouse release matter here. The event is always passed on and never
    // consumed.
    if (type != QEvent::MouseButtonPress && type != QEvent::TouchBegin &&
        type != QEvent::TabletPress && type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_field)
        return QObject::eventFilter(watched, event);
    // Children count as the field, so a press on an editor's inner viewport is treated as a press
    // on the field.
    const bool onField = widget == m_field || m_field->isAncestorOf(widget);
    // The keyboard comes back on release, while it is put away on a press; a press on the field
    // itself leaves a shown keyboard alone.
    if (type == QEvent::MouseButtonRelease) {
        // A tap on the field brings back a keyboard hidden by its key.
        if (onField && m_enabled && !keyboard())
            showKeyboard();
    } else if (!onField && keyboard() && widget != m_keyboard &&
               !m_keyboard->isAncestorOf(widget)) {
        // A tap anywhere else puts it away; the field keeps the focus.
        hideKeyboard();
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardDock::focusChanged()
{
    // A window system that activates the keyboard's window when it shows:
    // the field's window takes the activation back, and the field its focus.
    if (m_keyboard && m_field && QApplication::activeWindow() == m_keyboard) {
        m_field->window()->activateWindow();
        return;
    }
    follow(QApplication::focusWidget());
}

void KeyboardDock::follow(QWidget* field)
{
    // A focus move to anything but an editable field clears m_field, so the filter stops reacting
    // and the keyboard hides.
    if (!IsTextField(field))
        field = nullptr;
    m_field = field;
    if (m_enabled && m_field)
        showKeyboard();
    else
        hideKeyboard();
}

// Needs a non-null field. Example: 9 mm at 96 dpi is about 34.02 px, rounded up to 35 and raised
// to the 48 px minimum. At 200 dpi it comes to 71. In an 800 px-high area, 800 / 13 gives 61, so
// the result is 61 at 96 dpi and 71 at 200 dpi.
int KeyboardDock::keyHeightFor(const QRect& area, const QWidget* field) const
{
    int smallest = MinimumKeyPixels;
    if (const QScreen* screen = field->screen()) {
        // A screen that reports no sensible size keeps the pixel minimum.
        const double pixels = MinimumKeyMillimetres / 25.4 * screen->physicalDotsPerInch();
        if (std::isfinite(pixels))
            smallest = std::clamp(static_cast<int>(std::ceil(pixels)), smallest, kLargestKey);
    }
    return std::max(smallest, std::min(area.height() / 13, kLargestKey));
}

void KeyboardDock::showKeyboard()
{
    // Expects m_field to be set; the keyboard lives in the field's window.
    QWidget* window = m_field->window();
    if (!m_keyboard) {
        // Created once and reused after that, so the hideRequested connection is made only once.
        m_keyboard = new OnScreenKeyboard(window);
        m_keyboard->setWindowFlags(kFlags);
        connect(m_keyboard, &OnScreenKeyboard::hideRequested, this, &KeyboardDock::hideKeyboard);
    } else if (m_keyboard->parentWidget() != window) {
        // A child of the modal dialog it types into, so that it is not blocked.
        m_keyboard->setParent(window, kFlags);
    }
    m_keyboard->setAttribute(Qt::WA_ShowWithoutActivating);
    m_keyboard->setTarget(m_field);
    // Fields hinted as e-mail get the e-mail layout; setKeyLayout rebuilds the keys only when the
    // layout actually changes.
    m_keyboard->setKeyLayout(m_field->inputMethodHints().testFlag(Qt::ImhEmailCharactersOnly)
                                 ? OnScreenKeyboard::Layout::Email
                                 : OnScreenKeyboard::Layout::Text);

    QRect area = m_area;
    // With no area set, the keyboard docks on the whole screen of the field's window.
    if (!area.isValid() && window->screen())
        area = window->screen()->geometry();
    const int keyHeight = keyHeightFor(area, m_field);
    m_keyboard->setKeyHeight(keyHeight);
    // Keys are 8/5 as wide as they are high, plus the gaps. With 61 px keys this gives 12·61·8/5 =
    // 1171 plus 13·6 = 78, so 1249, capped at the area's width.
    const int width =
        std::min(area.width(), OnScreenKeyboard::Columns * keyHeight * 8 / 5 +
                                   (OnScreenKeyboard::Columns + 1) * OnScreenKeyboard::Gap);
    // The field's rectangle is taken in global coordinates to match the area's screen coordinates.
    const QRect field(m_field->mapToGlobal(QPoint(0, 0)), m_field->size());
    m_keyboard->setGeometry(Place(area, QSize(width, m_keyboard->heightForKeys()), field));
    // Shown, a window comes on top; one shown before may have been covered.
    if (m_keyboard->isVisible())
        m_keyboard->raise();
    else
        m_keyboard->show();
    qCDebug(lcControls) << "keyboard shown at" << m_keyboard->geometry() << "keys" << keyHeight
                        << "high";
}

void KeyboardDock::hideKeyboard()
{
    // Only hidden: the widget is kept for the next show.
    if (m_keyboard)
        m_keyboard->hide();
}
