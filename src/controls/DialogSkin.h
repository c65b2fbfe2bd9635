#pragma once

#include <QString>

// The look that the program's own dialogs share (the message dialog, the
// dispatcher and the user picker): one palette, and the rules for a data
// table, its header and a filled button.
class DialogSkin final
{
public:
    // A dialog's own style sheet with the palette's words put in: @accent,
    // @accentHover, @accentPressed, @accentDisabled, @line, @rule, @paper,
    // @paperEnd, @tint, @tintPressed, @ink, @band, @white.
    static QString styleSheet(const QString& ownRules);

    // Rules for a QTableView and its header in the skin's colours.
    static QString tableRules();

    // Rules for filled buttons; selector names the buttons they apply to.
    static QString filledButtonRules(const QString& selector);
};
