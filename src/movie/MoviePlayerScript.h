#pragma once

#include <QString>

// The script put into every movie page before the page's own scripts run:
// the web channel client, fscommand, and the "ShowAll" stage scaling.
class MoviePlayerScript final
{
public:
    // The name under which the host object is published on the web channel.
    static QString hostObjectName();
    // The whole script; empty when the web channel client cannot be read.
    static QString source();

    // The script put into every frame: WebRTC and WebTransport are taken
    // away, and a movie that calls them is reported on the console with
    // refusalMarker() and what it asked for.
    static QString networkGuard();
    // Empties what the page's origin stored (local and session storage,
    // IndexedDB, cache storage); sets corvanaSwept once the deletions end.
    static QString storageSweep();

    // "corvana-refused:", followed by the kind of request, "|" and its target.
    static QString refusalMarker();
};
