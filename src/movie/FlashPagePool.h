#pragma once

#include <QString>

class MoviePlayerPage;

// Flash pages made ahead: Ruffle loaded and its WebAssembly compiled, waiting
// for a movie, so that a Flash screen appears as fast as an HTML one. One page
// waits per root folder; the next is made once the last one is taken.
class FlashPagePool final
{
public:
    // Starts a page for rootFolder in the background, unless one is waiting.
    static void prepare(const QString& rootFolder);
    // The waiting page for rootFolder, or nullptr; the caller becomes its owner.
    static MoviePlayerPage* take(const QString& rootFolder);
    // Frees the waiting pages (before the engine's profile goes).
    static void clear();
};
