#pragma once

class QWidget;

// How an operator's dialog may open.
enum class OperatorAccess
{
    // No code is set: open to anyone, as the checker warns.
    Open,
    // The operator gave the right code.
    Given,
    // Cancelled or never given: the dialog does not open.
    Refused
};

// The gate before each operator's dialog (the dispatcher and the user
// picker): asks for the code set in DAT/CONF.INI, over the owner. The gate
// (its count of wrong codes) lives as long as the owner's window. Refused
// also when the owner was freed meanwhile: the caller returns at once.
OperatorAccess AskOperatorCode(QWidget* owner);
