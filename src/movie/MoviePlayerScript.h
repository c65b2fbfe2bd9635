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
};
