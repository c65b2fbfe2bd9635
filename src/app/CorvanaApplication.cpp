#include "shell/CorvanaApplication.h"

#include "platform/CorvanaError.h"
#include "platform/ErrorBox.h"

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
    return false;
}
