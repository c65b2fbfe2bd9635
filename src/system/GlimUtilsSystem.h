#pragma once

#include <QString>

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
// presentation holds (MovieFileRule::isDocument), never one of the program's
// own files, and never started as a program. False when refused.
bool OpenDocument(const QString& folder, const QString& name, const QString& boundary = {});
