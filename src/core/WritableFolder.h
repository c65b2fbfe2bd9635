#pragma once

#include <QString>

// Where the program writes its files. Beside the program when its folder can
// be written (a presentation copied from Windows, a development build);
// otherwise, as when a package installed it in a folder that belongs to root,
// the user's data folder, and the presentation is still read from beside the
// program.
class WritableFolder final
{
public:
    // True when files can be made in the folder. One that nobody may write
    // counts as read-only even for the administrator, who could.
    static bool isWritable(const QString& folder);
    // The program folder when it can be written, else the user's data folder.
    // Ends in a separator.
    static QString forProgram(const QString& programFolder);
    // The user's data folder of the program and of the dispatcher alike:
    // Corvana in the user's data location (~/.local/share/Corvana).
    static QString userFolder();
};
