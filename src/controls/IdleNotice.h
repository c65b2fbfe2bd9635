#pragma once

#include <QObject>

class MessageDialog;
class QWidget;

// The notice of a visit left alone: "¿Sigue ahí?" with the seconds left and
// the button "Continuar", in the message dialog's look. It shows without
// waiting, over any dialog of the visit, and keeps the rest of the program
// from input while it is up. Closing it in any way but withdraw means the
// visitor is still there.
class IdleNotice final : public QObject
{
    Q_OBJECT

public:
    explicit IdleNotice(QWidget* parent);

    void showCountdown(int secondsLeft);
    void setSecondsLeft(int secondsLeft);
    // Closes the notice without an answer.
    void withdraw();

    MessageDialog* dialog() const { return m_dialog; }
    bool isShown() const;
    int secondsLeft() const { return m_secondsLeft; }

signals:
    void continued();

private:
    MessageDialog* m_dialog;
    int m_secondsLeft = 0;
    bool m_withdrawing = false;
};
