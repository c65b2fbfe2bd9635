#pragma once

#include <QString>

// How bad a finding is: an error will show an error box, leave something
// out or stop the program; a warning is a thing the program copes with; a
// note only says what was found.
enum class CheckSeverity
{
    Error,
    Warning,
    Note
};

// One finding of the presentation checker.
struct CheckProblem
{
    CheckSeverity severity = CheckSeverity::Error;
    QString file;    // relative to the program's folder
    int line = 0;    // 0 when the finding concerns the whole file
    QString element; // settings path or section, may be empty
    QString what;    // what is wrong
    QString action;  // what the program will do about it
};
