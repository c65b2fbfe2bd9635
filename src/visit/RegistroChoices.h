#pragma once

#include <QString>
#include <QStringList>

// The choice lists of the registration screen (specialities, provinces): one
// entry per line of a presentation text file, shown sorted.

// Every line is one entry, empty lines included; lines end in CR LF, LF or
// CR, and a line break at the very end adds no entry.
QStringList SplitChoiceLines(const QString& text);

// Sorts alphabetically without regard to case in the Spanish order, so that
// accented letters sort with their plain ones; equal entries keep their order.
void SortChoices(QStringList& entries);

// Reads and sorts a choice list file (Windows-1252 or UTF-8) through the path
// resolver. Throws CorvanaError "Cannot open file "name". reason" when the
// file cannot be opened.
QStringList ReadChoiceList(const QString& fileName);

// Position of the first entry equal to text without regard to case, or -1.
int FindChoice(const QStringList& entries, const QString& text);
