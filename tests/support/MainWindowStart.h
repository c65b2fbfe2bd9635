#pragma once

// The main window of a test, started on a program folder as the program
// starts it, and shown once its start-up passed.

#include "app/Principal.h"

#include <QTest>

#include <memory>

namespace mainwindow {

enum class Show
{
    Normal,
    FullScreen,
    FullScreenActive, // full screen and given the keyboard, as the kiosk session has it
};

// Null when start-up ended the program or the window was never exposed.
inline std::unique_ptr<T_principal> start(const QString& programFolder, Show show = Show::Normal)
{
    auto window = std::make_unique<T_principal>(programFolder);
    if (!window->started())
        return nullptr;
    if (show == Show::Normal) {
        window->show();
    } else {
        window->showFullScreen();
    }
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    if (show == Show::FullScreenActive) {
        // Without a window manager nothing else gives the window the keyboard.
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return nullptr;
    }
    return window;
}

} // namespace mainwindow
