#pragma once

#include <QString>

class QFile;

// The common routines that reach the system: the display, the movie runtime,
// launching programs and documents, the memory and the system's folder.

// The physical memory, in bytes; 0 when unknown.
quint64 TotalMemory();
// The Windows folder; the system's configuration folder elsewhere.
QString WindowsFolder();
bool SetScreenResolution(int width, int height);
bool SetColorDepth(int bitsPerPixel);
bool FlashVersionAtLeast(float minimum);
bool RunProgram(const QString& command, const QString& parameters, bool wait);
// Opens a document in its associated program and waits for it. The name is
// resolved against the folder and must stay inside the boundary (the folder
// itself when none is given), after links too; only a document a
// presentation holds that passes MovieFileRule (its kind by its content),
// never a page (no browser opens), never one of the program's own files, and
// never started as a program. False when refused.
bool OpenDocument(const QString& folder, const QString& name, const QString& boundary = {});
// Opens in its associated program a document already opened and checked by
// MovieFileRule: the program is given a private copy of what the file holds.
bool OpenCheckedDocument(QFile& file, const QString& realPath);
