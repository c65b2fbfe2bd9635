#pragma once

#include <QString>

// Whether the movie player can show a movie file of this kind (by its
// extension). The one place that decides it.
bool MovieKindIsSupported(const QString& fileName);
