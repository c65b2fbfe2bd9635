#pragma once

#include <QString>

// Whether the movie player can show a movie file of this kind (by its
// extension). The one place that decides it.
bool MovieKindIsSupported(const QString& fileName);

// A Flash movie (played by Ruffle on a page of its own), by its extension.
bool MovieKindIsFlash(const QString& fileName);
