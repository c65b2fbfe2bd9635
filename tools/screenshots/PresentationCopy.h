#pragma once

#include <QString>

// Lays a program folder for the tour: the sample presentation of a laid-out
// program (its DAT folder) and an empty database file, so that the tour
// never writes into the real one. Throws TourFailure when it cannot.
void CopyPresentation(const QString& distFolder, const QString& programFolder);
