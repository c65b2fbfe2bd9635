#include "system/OpenedFile.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

OpenedFile OpenedFile::open(const QString& path)
{
    OpenedFile opened;
#ifdef Q_OS_UNIX
    // Non-blocking, so that a FIFO or a device does not hold the program;
    // only a regular file is ever read.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return opened;
    struct stat info = {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return opened;
    }
    opened.m_regular = S_ISREG(info.st_mode);
    opened.m_links = static_cast<qint64>(info.st_nlink);
    opened.m_size = static_cast<qint64>(info.st_size);
    opened.m_identity = {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
    if (opened.m_regular)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The kernel's name for the descriptor: where it lies, with no lookup.
    opened.m_realPath = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
    opened.m_file = std::make_unique<QFile>();
    if (!opened.m_file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        opened.m_file.reset();
    }
#else
    // No descriptor facts on this system: nothing is opened.
    Q_UNUSED(path)
#endif
    return opened;
}

std::optional<FileIdentity> OpenedFile::identityOf(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
#else
    Q_UNUSED(path)
    return std::nullopt;
#endif
}

QByteArray OpenedFile::head(qint64 bytes) const
{
    if (!m_file)
        return {};
    m_file->seek(0);
    const QByteArray data = m_file->read(bytes);
    m_file->seek(0);
    return data;
}
