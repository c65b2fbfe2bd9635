/*
 * Creates folders and files with owner-only permissions passed at creation time. makeFolder
 * creates missing parents first by recursion, and makeFile opens with NewOnly so an existing file
 * is never truncated.
 */
#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QFile::Permissions kFolderPermissions = QFile::ReadOwner | QFile::WriteOwner |
                                              QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                                              QFile::ExeUser;
const QFile::Permissions kFilePermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

} // namespace

bool PrivateFiles::makeFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    // Something that exists but is not a folder makes the call fail without creating anything.
    if (info.exists())
        return false;
    const QString parent = info.absolutePath();
    // At the root absolutePath equals absoluteFilePath, which ends the recursion.
    if (parent != info.absoluteFilePath() && !makeFolder(parent))
        return false;
    // Made meanwhile by someone else: the folder is there all the same.
    return QDir().mkdir(info.absoluteFilePath(), kFolderPermissions) || QFileInfo(path).isDir();
}

bool PrivateFiles::makeFile(const QString& path)
{
    if (QFileInfo::exists(path))
        return QFileInfo(path).isFile();
    QFile file(path);
    // NewOnly fails if the file appears between the check and the open; the isFile test then
    // decides the result.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFilePermissions) ||
           QFileInfo(path).isFile();
}
