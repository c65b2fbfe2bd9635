/*
 * Reads one line of the operator's code from standard input while a HiddenInput is alive for the
 * whole read, writing the prompt to standard error only when a terminal is attached.
 */
#include "datos/CodeEntry.h"

#include "system/HiddenInput.h"

#include <cstdio>
#include <string>

std::optional<QString> ReadCode(const QString& prompt)
{
    HiddenInput hidden;
    if (hidden.terminal()) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
    std::string line;
    int ch = 0;
    while ((ch = std::fgetc(stdin)) != EOF && ch != '\n')
        line.push_back(static_cast<char>(ch));
    // End of input before any character gives no value, but a last line without a newline is still
    // returned.
    if (ch == EOF && line.empty())
        return std::nullopt;
    // A trailing carriage return from CRLF line ends is dropped.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}
