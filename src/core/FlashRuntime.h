#pragma once

#include <QString>

// Ruffle, the Flash player laid beside the program in its own folder.
class FlashRuntime final
{
public:
    // The Flash Player version Ruffle is set to play as (the movies'
    // Capabilities.version and the settings' version check).
    static constexpr int majorVersion = 32;
    static constexpr int minorVersion = 0;

    // "ruffle" beside the program, or the folder CORVANA_RUFFLE_DIR names.
    static QString folder();
    // Its loader script and WebAssembly are there.
    static bool isInstalled();
    // Ruffle's own release ("0.6.0"), from its package; empty when unknown.
    static QString release();
};
