#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The common routines that every part of the program calls. A delimiter or
// character set is given as the characters it holds. Positions count from 1.

QString AddBackslash(const QString& text);
QString AddBackslashShort(const QString& text);
QString ReplaceChars(const QString& text, QStringView from, QStringView to);
int WordStart(int n, const QString& text, QStringView delimiters);
int CountWords(const QString& text, QStringView delimiters);
QString GetWord(int n, const QString& text, QStringView delimiters);
QString RemoveChars(const QString& text, QStringView characters);
bool IsYes(const QString& text);
int RGBToColor(int value);

// Upper-cases only the letters a to z, so accented letters keep their case.
QString UpperCaseAZ(const QString& text);
// Removes blanks and control characters at both ends.
QString TrimControls(const QString& text);
// A whole number as the settings write it: decimal, or hexadecimal after '$'
// or "0x"; leading blanks and a sign allowed. Empty when it is not a number.
std::optional<int> ParseInteger(const QString& text);
// The upper-cased "transicion" words that name a kind, the empty one included.
bool IsTransitionWord(const QString& upperWord);
// A decimal number written with a point or a comma, whatever the locale
// ("9.0", "9,0", "9"). Empty when it is not one.
std::optional<double> ParseDecimal(const QString& text);
// The same, for values that must be numbers: throws CorvanaError with the
// conversion error "'<text>' no es un valor entero válido".
int StrToInt(const QString& text);
