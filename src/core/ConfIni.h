#pragma once

#include <QString>

// The one place that names the configuration file: "DAT/CONF.INI" of a
// folder (the program's, or the one the program writes in), as it lies there
// whatever the case of its letters.
QString ConfIniPath(const QString& folder);
