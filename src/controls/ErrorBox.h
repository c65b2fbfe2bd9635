#pragma once

#include <QString>

#include <functional>

// The application's standard error box: a critical message box with the
// text of a failure that reached the application. The program carries on.
class ErrorBox final
{
public:
    static void show(const QString& text);

    // Runs an event handler as the application runs every event: a failure
    // goes to the box and the handler stops there. False when it failed.
    static bool guard(const std::function<void()>& handler);

    // Tests see the errors here instead of a modal box.
    using Hook = std::function<void(const QString& text)>;
    static void setHook(Hook hook);
};
