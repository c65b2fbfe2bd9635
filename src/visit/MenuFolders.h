#pragma once

#include <QString>

// The folder of a menu section: its movie, its catalogue "XML/REFERENCIAS.XML"
// and its documents folder "PDF" lie in it. Ends in '/'.
QString MenuFolder(const QString& programFolder, const QString& menu);

// True when path, once its "." and ".." steps and links are followed, still
// lies inside folder (or is the folder). Both may be written the Windows way.
bool LiesInside(const QString& folder, const QString& path);
