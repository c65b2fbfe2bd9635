#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class OnScreenKeyboard;
class QWidget;

// Shows the on-screen keyboard while a text field has the focus and hides it
// when none has: docked at the bottom of the screen, or at the top when the
// bottom would cover the field. The keyboard is a window of its own that
// never takes the focus, over the field's window (a dialog included). Its
// hide key or a tap outside the field puts it away, a tap on the field
// brings it back.
class KeyboardDock final : public QObject
{
    Q_OBJECT

public:
    // The smallest key: 9 mm, and never under 48 pixels.
    static constexpr double MinimumKeyMillimetres = 9.0;
    static constexpr int MinimumKeyPixels = 48;

    explicit KeyboardDock(QObject* parent = nullptr);
    ~KeyboardDock() override;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Where the keyboard docks; the field's screen when none is set.
    QRect area() const { return m_area; }
    void setArea(const QRect& area);

    // The keyboard while it is shown; none otherwise.
    OnScreenKeyboard* keyboard() const;
    // The field the keys go to.
    QWidget* field() const { return m_field; }

    // A widget the keyboard types into: an editable line or text box.
    static bool IsTextField(const QWidget* widget);
    // Whether a touch screen is attached.
    static bool TouchScreenPresent();
    // The TecladoEnPantalla value ("SI", "NO", "AUTO") decided on this system;
    // an unknown word counts as "AUTO".
    static bool WantedFor(const QString& setting);
    // The keyboard's place in the area: at the bottom, or at the top when the
    // bottom covers the field, or where it covers less of it.
    static QRect Place(const QRect& area, const QSize& keyboard, const QRect& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged();
    void follow(QWidget* field);
    void showKeyboard();
    void hideKeyboard();
    int keyHeightFor(const QRect& area, const QWidget* field) const;

    QPointer<OnScreenKeyboard> m_keyboard;
    QPointer<QWidget> m_field;
    QRect m_area;
    bool m_enabled = false;
};
