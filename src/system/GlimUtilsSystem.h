#pragma once

#include <QString>

// The common routines that reach the system: the display, the movie runtime
// and launching programs and documents.

bool SetScreenResolution(int width, int height);
bool SetColorDepth(int bitsPerPixel);
bool FlashVersionAtLeast(float minimum);
bool RunProgram(const QString& command, const QString& parameters, bool wait);
void OpenDocument(const QString& folder, const QString& name);
