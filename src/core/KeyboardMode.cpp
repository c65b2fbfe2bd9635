/*
 * Maps the text of TecladoEnPantalla to a KeyboardMode, and a mode together with the presence of a
 * touch screen to whether the keyboard is offered.
 */
#include "core/KeyboardMode.h"

std::optional<KeyboardMode> ParseKeyboardMode(const QString& value)
{
    const QString word = value.trimmed();
    if (word.isEmpty() || word.compare(QLatin1String("AUTO"), Qt::CaseInsensitive) == 0)
        return KeyboardMode::Auto;
    // The spelling with and without the accent is accepted, and both are compared without regard
    // to case.
    if (word.compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0 ||
        word.compare(QStringLiteral("SÍ"), Qt::CaseInsensitive) == 0)
        return KeyboardMode::Always;
    if (word.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0)
        return KeyboardMode::Never;
    return std::nullopt;
}

bool KeyboardWanted(KeyboardMode mode, bool touchScreenPresent)
{
    switch (mode) {
    case KeyboardMode::Always:
        return true;
    case KeyboardMode::Never:
        return false;
    case KeyboardMode::Auto:
        break;
    }
    // Auto is the only case that reaches here, and its answer is the touch screen's presence.
    return touchScreenPresent;
}
