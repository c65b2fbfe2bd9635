#pragma once

#include <QString>

// Turns a file name written on Windows (backslashes, any letter case) into a
// real path of this system. Every read of a presentation file goes through it.
class PathResolver final
{
public:
    // Backslashes become '/', and each component that does not exist as
    // written is matched against its folder's entries without regard to case.
    // A name that cannot be matched comes back with its remaining components
    // as written, so that an existence check on it fails.
    static QString resolve(const QString& name);
    static bool exists(const QString& name);
    static bool fileExists(const QString& name);
};
