#pragma once

#include <QString>

#include <optional>

// One line of standard input, the operator's code: from a terminal, asked
// for on standard error and typed without echo; from anything else (a pipe,
// in tests), read as it comes. Nothing when the input has ended.
std::optional<QString> ReadCode(const QString& prompt);
