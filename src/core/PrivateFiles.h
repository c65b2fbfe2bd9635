#pragma once

#include <QString>

// Folders and files that only their user may read, made so from the start:
// the data folder (0700), the database, its journals and every export
// (0600). The mode is given when the folder or file is created, never set
// afterwards, so no other user can open it in between.
class PrivateFiles final
{
public:
    static constexpr int kFolderMode = 0700;
    static constexpr int kFileMode = 0600;

    // Creates the missing folders of path, each 0700; true when path is a
    // folder afterwards. Folders that exist keep their mode.
    static bool makeFolder(const QString& path);
    // Creates path empty and 0600 when it does not exist (its folder must);
    // true when it exists afterwards. A file that exists is left as it is.
    static bool makeFile(const QString& path);
};
