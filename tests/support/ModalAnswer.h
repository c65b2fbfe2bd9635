#pragma once

// Answers the next modal dialog a test's action opens: a message dialog is
// recorded (its text, its first caption, its button count) and its button
// pressed; any other dialog is handed to a function of the test, or passed
// by. The answer comes from the event loop once the dialog shows, so the
// action waits for it as it would for a visitor.

#include "controls/MessageDialog.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>

struct AnsweredMessage
{
    QString text;
    QString caption; // of the first button
    int buttons = 0;
    MessageDialog* dialog = nullptr;
};

class ModalAnswer final : public QObject
{
public:
    // A message dialog's button at this index is pressed.
    explicit ModalAnswer(int button = 0)
        : m_button(button)
    {
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, &ModalAnswer::poll);
    }

    // Another kind of dialog: act on it (the test closes it).
    void setOther(std::function<void(QDialog*)> other) { m_other = std::move(other); }

    // Answers the next modal dialog, once.
    void arm()
    {
        m_message.reset();
        m_poll.start();
    }
    void disarm() { m_poll.stop(); }
    bool armed() const { return m_poll.isActive(); }

    // Runs the action, answering the dialog it shows; what was answered, if any.
    std::optional<AnsweredMessage> during(const std::function<void()>& action)
    {
        arm();
        action();
        disarm();
        return m_message;
    }

    const std::optional<AnsweredMessage>& message() const { return m_message; }

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        auto* message = qobject_cast<MessageDialog*>(dialog);
        // Another dialog nobody answers here (the test's own) is passed by.
        if (!message && !m_other)
            return;
        m_poll.stop();
        if (!message) {
            m_other(dialog);
            return;
        }
        m_message = AnsweredMessage{message->text(), message->buttonCaption(0),
                                    message->buttonCount(), message};
        message->button(m_button)->click();
    }

    int m_button;
    QTimer m_poll;
    std::function<void(QDialog*)> m_other;
    std::optional<AnsweredMessage> m_message;
};
