/*
 * Builds a grid of push buttons from a table of rows for each layout. Each button stores its key
 * kind and text as dynamic properties, which relabel and pressed read back later. Captions and
 * accessible names are recomputed from those properties and the shift state. A click becomes a
 * synthetic key press and release sent to the target. build deletes and recreates every button, so
 * button pointers taken from keys() before a layout change no longer point to live buttons
 * afterwards.
 */
#include "controls/OnScreenKeyboard.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

const QString OnScreenKeyboard::kShift = QStringLiteral("Mayúsculas");
const QString OnScreenKeyboard::kBackspace = QStringLiteral("Borrar");
const QString OnScreenKeyboard::kHide = QStringLiteral("Ocultar teclado");
const QString OnScreenKeyboard::kSpace = QStringLiteral("Espacio");

namespace {

enum class KeyKind
{
    Character,
    Text,
    Shift,
    Backspace,
    Space,
    Hide
};

struct KeySpec
{
    KeyKind kind;
    QString text;
    int span = 1;
};

// Property names stored on each button; the kind is stored as an int and cast back.
const char* const kKind = "corvanaKeyKind";
const char* const kText = "corvanaKeyText";

// One key of span 1 for each character of the string.
QList<KeySpec> characters(const QString& keys)
{
    QList<KeySpec> row;
    for (const QChar ch : keys)
        row.append({KeyKind::Character, QString(ch)});
    return row;
}

// These operators let a row be written as a sum of character runs and single keys.
QList<KeySpec> operator+(QList<KeySpec> row, const KeySpec& key)
{
    row.append(key);
    return row;
}

QList<KeySpec> operator+(const KeySpec& key, const QList<KeySpec>& rest)
{
    return QList<KeySpec>{key} + rest;
}

// Twelve columns a row; the e-mail layout has no space (blanks are dropped
// there) and types the usual endings in one press.
QList<QList<KeySpec>> rowsOf(OnScreenKeyboard::Layout layout)
{
    const KeySpec backspace{KeyKind::Backspace, {}, 2};
    const KeySpec shift{KeyKind::Shift, {}, 2};
    const QList<KeySpec> digits = characters(QStringLiteral("1234567890")) + backspace;
    // Every row of both layouts spans exactly Columns. The e-mail letter rows, for instance, are
    // 10 + 2 and 2 + 7 + 3.
    if (layout == OnScreenKeyboard::Layout::Email)
        return {digits,
                characters(QStringLiteral("qwertyuiop-_")),
                characters(QStringLiteral("asdfghjklñ")) +
                    KeySpec{KeyKind::Character, QStringLiteral("@"), 2},
                shift + characters(QStringLiteral("zxcvbnm")) +
                    KeySpec{KeyKind::Character, QStringLiteral("."), 3},
                {KeySpec{KeyKind::Hide, {}, 4}, KeySpec{KeyKind::Text, QStringLiteral(".es"), 4},
                 KeySpec{KeyKind::Text, QStringLiteral(".com"), 4}}};
    return {digits,
            characters(QStringLiteral("qwertyuiopáé")),
            characters(QStringLiteral("asdfghjklñíó")),
            shift + characters(QStringLiteral("zxcvbnmúü")) +
                KeySpec{KeyKind::Character, QStringLiteral("-")},
            {KeySpec{KeyKind::Hide, {}, 2}, KeySpec{KeyKind::Character, QStringLiteral("@")},
             KeySpec{KeyKind::Character, QStringLiteral(".")}, KeySpec{KeyKind::Space, {}, 7},
             KeySpec{KeyKind::Character, QStringLiteral("_")}}};
}

QString captionOf(KeyKind kind, const QString& text, bool shifted)
{
    switch (kind) {
    case KeyKind::Character:
        // Only single characters follow the shift: "ñ" shows as "Ñ", while ".com" stays lower
        // case.
        return shifted ? text.toUpper() : text;
    case KeyKind::Text:
        return text;
    case KeyKind::Shift:
        return QStringLiteral("⇧ Mayús");
    case KeyKind::Backspace:
        return QStringLiteral("⌫ Borrar");
    case KeyKind::Space:
        return QStringLiteral("Espacio");
    case KeyKind::Hide:
        return QStringLiteral("Ocultar");
    }
    return text;
}

QString nameOf(KeyKind kind, const QString& caption)
{
    switch (kind) {
    case KeyKind::Shift:
        return OnScreenKeyboard::kShift;
    case KeyKind::Backspace:
        return OnScreenKeyboard::kBackspace;
    case KeyKind::Space:
        return OnScreenKeyboard::kSpace;
    case KeyKind::Hide:
        return OnScreenKeyboard::kHide;
    case KeyKind::Character:
    case KeyKind::Text:
        break;
    }
    // Character keys are named by their caption, so the name follows the shift: key("a") finds
    // nothing while shifted, but key("A") does.
    return caption;
}

// No hover look: a finger gives none. A press shows at once. %1 is the
// letters' size in pixels.
const QString kStyle = QStringLiteral(R"(
OnScreenKeyboard { background: #1F2833; border-top: 2px solid #4064A2; }
QPushButton {
    background: #FFFFFF;
    color: #1A2B4C;
    border: 1px solid #8A96A8;
    border-radius: 8px;
    padding: 0;
    font-family: "Liberation Sans", "DejaVu Sans";
    font-size: %1px;
    font-weight: bold;
}
QPushButton[corvanaSpecial="true"] { background: #D5DCE6; }
QPushButton:pressed, QPushButton[corvanaOn="true"] { background: #4064A2; color: #FFFFFF; }
)");

} // namespace

OnScreenKeyboard::OnScreenKeyboard(QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("tecladoEnPantalla"));
    setAccessibleName(QStringLiteral("Teclado en pantalla"));
    setAttribute(Qt::WA_StyledBackground);
    // Neither the keyboard nor its keys take the focus, so a tap leaves it on the field.
    setFocusPolicy(Qt::NoFocus);
    m_grid->setSpacing(Gap);
    m_grid->setContentsMargins(Gap, Gap, Gap, Gap);
    // Runs while the style sheet is still empty, so the early return in setKeyHeight cannot skip
    // the first styling.
    setKeyHeight(m_keyHeight);
    build();
}

void OnScreenKeyboard::setKeyLayout(Layout layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    build();
}

void OnScreenKeyboard::setShifted(bool shifted)
{
    if (shifted == m_shifted)
        return;
    m_shifted = shifted;
    relabel();
}

void OnScreenKeyboard::setKeyHeight(int pixels)
{
    // Heights below 1 become 1.
    pixels = std::max(pixels, 1);
    // An empty style sheet forces the first call through, even at the default height.
    if (pixels == m_keyHeight && !styleSheet().isEmpty())
        return;
    m_keyHeight = pixels;
    // Letters are 9/20 of the key height, but never under 14 px: 48 px keys give 21 px letters,
    // and 30 px keys give 14 px.
    setStyleSheet(kStyle.arg(std::max(m_keyHeight * 9 / 20, 14)));
    for (int row = 0; row < Rows; ++row)
        m_grid->setRowMinimumHeight(row, m_keyHeight);
    for (QPushButton* button : std::as_const(m_keys))
        button->setMinimumHeight(m_keyHeight);
}

int OnScreenKeyboard::heightForKeys() const
{
    // Rows plus the gaps between them and the margins above and below: 5·48 + 6·6 = 276 px at the
    // default height.
    return Rows * m_keyHeight + (Rows + 1) * Gap;
}

QPushButton* OnScreenKeyboard::key(const QString& name) const
{
    // A linear search through the keys by accessible name; the first match wins.
    for (QPushButton* button : m_keys) {
        if (button->accessibleName() == name)
            return button;
    }
    return nullptr;
}

void OnScreenKeyboard::build()
{
    // The old buttons are destroyed before the new layout's buttons are added to the same grid.
    qDeleteAll(m_keys);
    m_keys.clear();
    const QList<QList<KeySpec>> rows = rowsOf(m_layout);
    for (int row = 0; row < rows.size(); ++row) {
        int column = 0;
        for (const KeySpec& spec : rows.at(row)) {
            auto* button = new QPushButton(this);
            button->setFocusPolicy(Qt::NoFocus);
            button->setProperty(kKind, static_cast<int>(spec.kind));
            button->setProperty(kText, spec.text);
            button->setProperty("corvanaSpecial", spec.kind != KeyKind::Character);
            // Square at the least, and expanding, so that wider spans and the column stretches
            // share out the width.
            button->setMinimumSize(m_keyHeight, m_keyHeight);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            // Holding backspace repeats the click and so deletes repeatedly.
            if (spec.kind == KeyKind::Backspace)
                button->setAutoRepeat(true);
            // Acts on release, as every button; a finger that slides off
            // types nothing.
            connect(button, &QPushButton::clicked, this, [this, button] { pressed(button); });
            m_grid->addWidget(button, row, column, 1, spec.span);
            column += spec.span;
            m_keys.append(button);
        }
    }
    // Equal stretch gives every column the same width, so a key's width follows its span.
    for (int column = 0; column < Columns; ++column)
        m_grid->setColumnStretch(column, 1);
    relabel();
}

void OnScreenKeyboard::relabel()
{
    for (QPushButton* button : std::as_const(m_keys)) {
        const auto kind = static_cast<KeyKind>(button->property(kKind).toInt());
        const QString caption = captionOf(kind, button->property(kText).toString(), m_shifted);
        button->setText(caption);
        button->setAccessibleName(nameOf(kind, caption));
        // A plain button, so that assistive technology presses it; its
        // colour shows the shift.
        if (kind == KeyKind::Shift && button->property("corvanaOn").toBool() != m_shifted) {
            button->setProperty("corvanaOn", m_shifted);
            button->style()->unpolish(button);
            button->style()->polish(button);
        }
    }
}

void OnScreenKeyboard::pressed(QPushButton* button)
{
    const auto kind = static_cast<KeyKind>(button->property(kKind).toInt());
    switch (kind) {
    case KeyKind::Character:
        type(button->text());
        // Shift holds for one letter, as on a phone.
        setShifted(false);
        break;
    case KeyKind::Text:
        type(button->text());
        break;
    case KeyKind::Shift:
        setShifted(!m_shifted);
        break;
    case KeyKind::Backspace:
        sendKey(Qt::Key_Backspace, Qt::NoModifier, {});
        break;
    case KeyKind::Space:
        type(QStringLiteral(" "));
        break;
    case KeyKind::Hide:
        emit hideRequested();
        break;
    }
}

// Text longer than one character, such as ".com", goes as one event with Key_unknown that carries
// the whole text.
void OnScreenKeyboard::type(const QString& text)
{
    if (text.size() != 1) {
        sendKey(Qt::Key_unknown, Qt::NoModifier, text);
        return;
    }
    // Latin-1 key codes are the capital letter's code point (Key_Ntilde...).
    const QChar ch = text.front();
    // Example: "a" sends code 0x41, which is Qt::Key_A, with no modifier, while "A" sends the same
    // code with Shift. "@" sends 0x40, Key_At, and no Shift, because it has no case.
    const int code = ch.unicode() < 0x100 ? ch.toUpper().unicode() : int(Qt::Key_unknown);
    sendKey(code, ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, text);
}

void OnScreenKeyboard::sendKey(int code, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // Without a set target, the keys go to whatever widget has the focus; with neither, nothing is
    // sent.
    QWidget* target = m_target ? m_target.data() : QApplication::focusWidget();
    if (!target)
        return;
    const QPointer<QWidget> alive(target);
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(target, &press);
    // Handling the press can destroy the target, so the release goes out only if the target still
    // exists.
    if (!alive)
        return;
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(target, &release);
}
