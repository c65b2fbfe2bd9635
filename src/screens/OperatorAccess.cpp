/*
 * Finds the OperatorGate kept as a direct child of the owner's window, or makes one, and, when a
 * code is set, runs the code dialog modally and turns its outcome into an OperatorAccess. The
 * owner must not be null: its window is read at once.
 */
#include "screens/OperatorAccess.h"

#include "core/ConfIni.h"

#include "core/Globals.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "operator/OperatorGate.h"
#include "screens/OperatorCodeDialog.h"

#include <QPointer>
#include <QWidget>

OperatorAccess AskOperatorCode(QWidget* owner)
{
    QWidget* window = owner->window();
    auto* gate = window->findChild<OperatorGate*>(QString(), Qt::FindDirectChildrenOnly);
    const QString conf = ConfIniPath(ProgramFolder);
    // A gate reading another configuration file is replaced, and with it goes its count of wrong
    // codes.
    if (!gate || gate->confFile() != conf) {
        delete gate;
        gate = new OperatorGate(conf, window);
    }
    if (!gate->codeSet())
        return OperatorAccess::Open;

    const QPointer<QWidget> alive(owner);
    // The owner may be freed while the dialog runs (a screen change), and
    // the dialog with it.
    const QPointer<OperatorCodeDialog> dialog = new OperatorCodeDialog(*gate, owner);
    const bool given = dialog->exec() == QDialog::Accepted;
    // When the owner was freed during exec the dialog went with it, the pointer is null and this
    // delete does nothing.
    delete dialog.data();
    // An accepted code still gives Refused when the owner is gone.
    if (!alive || !given) {
        qCInfo(lcScreens) << "operator's dialog not opened: no code given";
        return OperatorAccess::Refused;
    }
    return OperatorAccess::Given;
}
