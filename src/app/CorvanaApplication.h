#pragma once

#include <QApplication>

// The application object. It is the one place where a failure of the
// platform layers is caught: its text goes to the standard error box and the
// program carries on with the next event.
class CorvanaApplication final : public QApplication
{
    Q_OBJECT

public:
    CorvanaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
