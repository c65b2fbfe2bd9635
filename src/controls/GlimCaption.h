#pragma once

#include <QChar>
#include <QString>

// A single "&" is removed; a doubled "&&" becomes one "&".
QString StripAccelerators(const QString& caption);

// The character after the first single "&", or a null character.
QChar AcceleratorChar(const QString& caption);

// Whether the typed character is the caption's accelerator, without regard to case.
bool IsAccelerator(QChar typed, const QString& caption);
