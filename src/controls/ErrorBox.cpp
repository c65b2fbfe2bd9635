/*
 * Shows failures to the user. Each text is logged through PersonalData::forLog, then passed to the
 * hook set by setHook or shown in an application-modal critical box with an Aceptar button. guard
 * runs a handler and turns a thrown CorvanaError into that box.
 */
#include "controls/ErrorBox.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "core/PersonalData.h"

#include <QAbstractButton>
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
    qCWarning(lcControls).noquote()
        << "error shown to the user:" << PersonalData::forLog(text, lcControls());
    if (hook()) {
        hook()(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    box.exec();
}

bool ErrorBox::guard(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const CorvanaError& error) {
        show(error.message());
    }
    // Only CorvanaError is caught; other exceptions pass out of guard.
    return false;
}

void ErrorBox::setHook(Hook hook)
{
    ::hook() = std::move(hook);
}
