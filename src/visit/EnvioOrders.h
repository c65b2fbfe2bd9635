#pragma once

#include <QString>
#include <QStringList>

class TdmDatos;

// The sending screen's rules that need no widgets.

// The text without its markup: each "<" is removed with the first ">" after
// it and everything between; a "<" with no ">" after it stays, with the rest
// of the text. Character entities are not decoded.
QString StripTags(const QString& text);

// What a list line stores: its text without markup, trimmed of blanks and
// control characters at both ends.
QString OrderText(const QString& line);

// Appends one row to the orders for each text, in order, for the first
// physician whose e-mail equals the given one ignoring case. False, storing
// nothing, when there is none. A database failure throws CorvanaError; the
// rows posted before it stay.
bool StoreOrders(TdmDatos& data, const QString& email, const QStringList& orders);
