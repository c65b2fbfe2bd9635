/*
 * Decides where the program writes its files. isWritable tests one folder, forProgram keeps the
 * program folder when that test passes, and otherwise it logs the choice and falls back to
 * userFolder.
 */
#include "core/WritableFolder.h"

#include "core/GlimUtils.h"
#include "core/Logging.h"

#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

bool WritableFolder::isWritable(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isWritable())
        return false;
#ifdef Q_OS_UNIX
    // Root can write whatever the mode bits say, so for root at least one write bit must also be
    // set. A folder with mode r-x for owner, group and others then counts as read-only.
    if (geteuid() == 0)
        return (info.permissions() &
                (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)) != 0;
#endif
    return true;
}

QString WritableFolder::forProgram(const QString& programFolder)
{
    if (isWritable(programFolder))
        return AddBackslash(programFolder);
    const QString data = userFolder();
    qCInfo(lcCore) << "the program folder is read-only; files are written in" << data;
    // Both results end in a separator. userFolder ends in "/Corvana" with no trailing '/', so one
    // is appended here.
    return data + u'/';
}

QString WritableFolder::userFolder()
{
    // Named, not the application's name: the dispatcher must find the
    // program's files.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Corvana");
}
