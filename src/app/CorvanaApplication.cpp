/*
 * Delivers every event through QApplication inside a try block, so a CorvanaError from any handler
 * reaches the error box.
 */
#include "app/CorvanaApplication.h"

#include "controls/ErrorBox.h"
#include "core/CorvanaError.h"

CorvanaApplication::CorvanaApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{}

bool CorvanaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const CorvanaError& error) {
        ErrorBox::show(error.message());
    }
    // The failed event is reported as not handled.
    return false;
}
