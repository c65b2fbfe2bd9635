#include "platform/ErrorBox.h"

#include "platform/Logging.h"

#include <QApplication>
#include <QMessageBox>

namespace {

ErrorBox::Hook& hook()
{
    static ErrorBox::Hook instance;
    return instance;
}

} // namespace

void ErrorBox::show(const QString& text)
{
    qCWarning(lcShell) << "error shown to the user:" << text;
    if (hook()) {
        hook()(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void ErrorBox::setHook(Hook hook)
{
    ::hook() = std::move(hook);
}
