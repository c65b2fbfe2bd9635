/*
 * Builds the style sheets of the program's dialogs by replacing @words in rule text with fixed
 * colours from one palette. tableRules and filledButtonRules are ready-made rule sets that go
 * through the same replacement.
 */
#include "controls/DialogSkin.h"

#include <QList>
#include <QPair>

namespace {

// Longer words first, so that @accent does not eat @accentHover.
const QList<QPair<QString, QString>> kPalette = {
    {QStringLiteral("@accentDisabled"), QStringLiteral("#A9B8D4")},
    {QStringLiteral("@accentPressed"), QStringLiteral("#34558C")},
    {QStringLiteral("@accentHover"), QStringLiteral("#4F75B6")},
    {QStringLiteral("@accent"), QStringLiteral("#4064A2")},
    {QStringLiteral("@tintPressed"), QStringLiteral("#D3DDF0")},
    {QStringLiteral("@tint"), QStringLiteral("#E8EEF8")},
    {QStringLiteral("@paperEnd"), QStringLiteral("#F2F5FB")},
    {QStringLiteral("@paper"), QStringLiteral("#FFFFFF")},
    {QStringLiteral("@line"), QStringLiteral("#B8C6E0")},
    {QStringLiteral("@rule"), QStringLiteral("#DCE3F0")},
    {QStringLiteral("@band"), QStringLiteral("#F4F7FB")},
    {QStringLiteral("@ink"), QStringLiteral("#1A2B4C")},
    {QStringLiteral("@white"), QStringLiteral("#FFFFFF")},
};

} // namespace

QString DialogSkin::styleSheet(const QString& ownRules)
{
    QString sheet = ownRules;
    // This is plain text replacement in palette order. @accentHover is replaced first and becomes
    // #4F75B6; if @accent came first, the text would turn into #4064A2Hover.
    for (const auto& [word, colour] : kPalette)
        sheet.replace(word, colour);
    return sheet;
}

QString DialogSkin::tableRules()
{
    // The disabled rule keeps the table text in @ink instead of the style's disabled colour.
    return styleSheet(QStringLiteral(R"(
QTableView {
    background: @white;
    alternate-background-color: @band;
    border: 1px solid @line;
    color: @ink;
    gridline-color: @rule;
    selection-background-color: @accent;
    selection-color: @white;
}
QTableView:disabled { color: @ink; }
QHeaderView::section {
    background: @tint;
    color: @accent;
    font-weight: bold;
    border: none;
    border-right: 1px solid @tintPressed;
    border-bottom: 1px solid @line;
}
)"));
}

QString DialogSkin::filledButtonRules(const QString& selector)
{
    // The palette is applied before arg, so a selector containing an @word stays as written. %1
    // survives styleSheet because no palette word matches it.
    return styleSheet(QStringLiteral(R"(
%1 {
    border-radius: 6px;
    border: 1px solid @accent;
    background: @accent;
    color: @white;
    font-weight: bold;
}
%1:hover { background: @accentHover; }
%1:pressed { background: @accentPressed; }
%1:disabled { background: @accentDisabled; border-color: @accentDisabled; }
%1:focus { outline: none; }
)"))
        .arg(selector);
}
