/*
 * Shows the message boxes of the start-up checks and ends the program after a fatal one. Every
 * public call goes through ask(), which logs the text through PersonalData::forLog and then either
 * gives the answer to the test hook or runs a real box built by createBox. Both hooks are
 * function-local statics that every call shares.
 */
#include "controls/MessageBoxes.h"

#include "core/Logging.h"
#include "core/PersonalData.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>

namespace {

// A function-local static is built on first use, so a hook can be set before any box is asked for.
MessageBoxes::AnswerHook& answerHook()
{
    static MessageBoxes::AnswerHook hook;
    return hook;
}

std::function<void(int)>& terminateHook()
{
    static std::function<void(int)> hook;
    return hook;
}

} // namespace

void MessageBoxes::setTerminateHook(std::function<void(int)> hook)
{
    terminateHook() = std::move(hook);
}

void MessageBoxes::terminateApplication(int status)
{
    if (terminateHook())
        terminateHook()(status);
    else if (QCoreApplication* app = QCoreApplication::instance())
        // exit(), not quit(): quit() first asks the windows to close, and the
        // main window refuses every close request.
        QMetaObject::invokeMethod(
            app, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}

void MessageBoxes::setAnswerHook(AnswerHook hook)
{
    answerHook() = std::move(hook);
}

std::unique_ptr<QMessageBox> MessageBoxes::createBox(Kind kind, const QString& text)
{
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(QStringLiteral("Error"));
    box->setText(text);
    box->setWindowModality(Qt::ApplicationModal);
    // Only the question gets Cancel, which is also the Escape answer, so closing it counts as not
    // OK.
    if (kind == Kind::AskOkCancel) {
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Cancel);
        box->button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
    } else {
        box->setIcon(QMessageBox::Critical);
        box->setStandardButtons(QMessageBox::Ok);
    }
    // Qt's own captions follow the system's language; the program speaks Spanish.
    box->button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    return box;
}

bool MessageBoxes::ask(Kind kind, const QString& text)
{
    qCInfo(lcControls).noquote() << "message box:" << PersonalData::forLog(text, lcControls());
    if (answerHook())
        return answerHook()(kind, text);
    const auto box = createBox(kind, text);
    // exec() returns the standard button that closed the box; anything but Ok, including Escape,
    // gives false.
    return box->exec() == QMessageBox::Ok;
}

void MessageBoxes::fatalError(const QString& text)
{
    // The answer is ignored: termination follows however the box is closed.
    ask(Kind::FatalError, text);
    terminateApplication();
}

void MessageBoxes::showError(const QString& text)
{
    ask(Kind::ShowError, text);
}

bool MessageBoxes::askOkCancel(const QString& text)
{
    return ask(Kind::AskOkCancel, text);
}
