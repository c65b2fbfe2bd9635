#pragma once

#include <QString>

class MoviePlayerPage;

// Flash pages made ahead: Ruffle loaded and its WebAssembly compiled, waiting
// for a movie, so that a Flash screen appears as fast as an HTML one. One page
// waits per root folder. Each holds a web engine process, so pages are made
// only when asked: the first when the presentation holds a Flash movie, the
// next once a Flash movie is on screen.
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
