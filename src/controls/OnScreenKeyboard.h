#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QGridLayout;
class QPushButton;

// A Spanish on-screen keyboard: letters with ñ, á é í ó ú ü, digits, "@",
// ".", "-", "_", a shift key, backspace and a key that hides it; the e-mail
// layout adds ".es" and ".com". Its keys never take the focus: each press
// sends the key to the target (the focused widget unless one is set) as the
// hardware keyboard would. Every key is a button named by what it types.
class OnScreenKeyboard final : public QWidget
{
    Q_OBJECT

public:
    enum class Layout
    {
        Text,
        Email
    };

    // Columns of every row: a key spans one or more.
    static constexpr int Columns = 12;
    static constexpr int Rows = 5;
    static constexpr int Gap = 6;

    explicit OnScreenKeyboard(QWidget* parent = nullptr);

    Layout keyLayout() const { return m_layout; }
    void setKeyLayout(Layout layout);

    // The widget the keys go to; the focused widget when none is set.
    QWidget* target() const { return m_target; }
    void setTarget(QWidget* target) { m_target = target; }

    bool shifted() const { return m_shifted; }
    void setShifted(bool shifted);

    // The height of a row of keys, in pixels.
    int keyHeight() const { return m_keyHeight; }
    void setKeyHeight(int pixels);
    // The keyboard's height for its key height.
    int heightForKeys() const;

    QList<QPushButton*> keys() const { return m_keys; }
    // The key named so (its accessible name), or none.
    QPushButton* key(const QString& name) const;

    static const QString kShift;
    static const QString kBackspace;
    static const QString kHide;
    static const QString kSpace;

signals:
    // The hide key was pressed.
    void hideRequested();

private:
    void build();
    void relabel();
    void pressed(QPushButton* key);
    void sendKey(int code, Qt::KeyboardModifiers modifiers, const QString& text);
    void type(const QString& text);

    QGridLayout* m_grid;
    QList<QPushButton*> m_keys;
    QPointer<QWidget> m_target;
    Layout m_layout = Layout::Text;
    bool m_shifted = false;
    int m_keyHeight = 48;
};
