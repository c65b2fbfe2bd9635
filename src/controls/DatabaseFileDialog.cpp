#include "controls/DatabaseFileDialog.h"

#include <QFileDialog>

QString AskForDatabaseFile(const QString& title, const QString& folder)
{
    QFileDialog dialog(nullptr, title, folder, QStringLiteral("*.db (*.db)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Like the original dialog only the folder must exist: a new name makes a
    // new database.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("db"));
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}
