#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;

// The system message boxes of the start-up checks: caption "Error", modal for
// the whole application.
class MessageBoxes final
{
public:
    enum class Kind
    {
        FatalError,
        ShowError,
        AskOkCancel
    };

    // Shows the box; when it is closed, tells the application to terminate.
    // The request is queued, so it also ends a message loop that has not
    // started yet as soon as it runs.
    static void fatalError(const QString& text);
    static void showError(const QString& text);
    // True when OK was pressed.
    static bool askOkCancel(const QString& text);

    // The box of a kind, ready to be shown.
    static std::unique_ptr<QMessageBox> createBox(Kind kind, const QString& text);

    // Tests answer the boxes here instead of a user: the hook gets the kind
    // and text and gives true for OK. An empty hook shows real boxes.
    using AnswerHook = std::function<bool(Kind kind, const QString& text)>;
    static void setAnswerHook(AnswerHook hook);
    // The exit status of a start-up check that ended the program.
    static constexpr int kStartFailed = 1;

    // Tests see the termination request and its exit status here; an empty
    // hook queues the application's exit.
    static void setTerminateHook(std::function<void(int status)> hook);
    static void terminateApplication(int status = kStartFailed);

private:
    static bool ask(Kind kind, const QString& text);
};
