#pragma once

#include <QString>

// The folder of a menu section: its movie, its catalogue "XML/REFERENCIAS.XML"
// and its documents folder "PDF" lie in it. Ends in '/'.
QString MenuFolder(const QString& programFolder, const QString& menu);

// True when path, once its "." and ".." steps and links are followed, still
// lies inside folder (or is the folder). Both may be written the Windows way.
bool LiesInside(const QString& folder, const QString& path);

// The folder of the section a movie names ("IRA" "2" gives OPCION2), or empty
// when the name would lead out of the menu folders: a separator in it, or a
// section folder that is a link to elsewhere.
QString SectionFolder(const QString& programFolder, const QString& section);
