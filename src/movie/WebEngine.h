#pragma once

#include <QVersionNumber>

class QWebEngineProfile;
class QWebEngineSettings;

// The web engine shared by every movie of the run: one profile, started early.
class WebEngine final
{
public:
    // First thing in main, before the QApplication exists. Keeps Chromium's
    // sandbox on, except when running as root, where Chromium cannot use it,
    // and switches off the network channels no request filter sees.
    static void prepareProcess();
    static void applySandboxRule();

    // Starts the engine (profile and a blank page, freed once loaded), so
    // that movies appear fast. Call once the QApplication exists.
    static void warmUp();

    // The profile every movie page uses; made on first use, freed when the
    // application ends.
    static QWebEngineProfile* profile();

    // What every profile of ours is: nothing kept on disk, no spell check,
    // and the settings of movie pages. The benchmarks' bare reference shares it.
    static void applyProfileSettings(QWebEngineProfile* profile);

    // Chromium's version, e.g. 102.0.5005.177.
    static QVersionNumber chromiumVersion();
    // Whether the engine can run here: its version is known and its helper
    // process is installed.
    static bool isAvailable();
};
