#pragma once

#include <QString>

class MoviePlayerPage;
class QObject;

// HTML movie pages kept for the next player once theirs is freed. A kiosk
// changes screens all day, and a web engine page made anew for each screen
// leaves some of the engine's own memory behind every time; a page that is
// used again does not. One page waits per root folder, blank, its history
// cleared, owned by the engine's profile.
class SparePages final
{
public:
    // A page waiting for rootFolder whose blank page has loaded (the last
    // movie's document is gone), or nullptr; the caller becomes its owner.
    static MoviePlayerPage* take(const QString& rootFolder);
    // Keeps page, shown by no view and connected to nothing of its old
    // player, for the next player of its folder, or frees it when one waits.
    static void keep(MoviePlayerPage* page);
    // Frees the pages waiting in profile (before the profile goes).
    static void clear(QObject* profile);
};
