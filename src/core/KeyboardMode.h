#pragma once

#include <QString>

#include <optional>

// When the on-screen keyboard is offered: the interfaz/inicializar attribute
// TecladoEnPantalla, "SI" always, "NO" never, "AUTO" when a touch screen is
// present.
enum class KeyboardMode
{
    Always,
    Never,
    Auto
};

// The attribute's value, in any letter case, blanks around it ignored; an
// empty value is the default, Auto. Nothing for any other word.
std::optional<KeyboardMode> ParseKeyboardMode(const QString& value);

// Whether the keyboard is offered in this mode on a system with or without a
// touch screen.
bool KeyboardWanted(KeyboardMode mode, bool touchScreenPresent);
