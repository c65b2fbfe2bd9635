#pragma once

// Inline, so that the widget-free libraries use it without linking the
// system library: only system/ names the platform.

#include <QByteArray>
#include <QtGlobal>

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

// A file's owner and group, read before it is written anew and given back
// after (a file rewritten by root keeps the group that may read it).
class FileOwner final
{
public:
    static std::optional<FileOwner> of(const QByteArray& path)
    {
#ifdef Q_OS_UNIX
        struct stat info = {};
        if (::stat(path.constData(), &info) != 0)
            return std::nullopt;
        return FileOwner(info.st_uid, info.st_gid);
#else
        Q_UNUSED(path)
        return std::nullopt;
#endif
    }

    // False when the file's owner or group differs and cannot be set back.
    bool restoreOn(const QByteArray& path) const
    {
#ifdef Q_OS_UNIX
        const std::optional<FileOwner> now = of(path);
        if (!now || (now->m_user == m_user && now->m_group == m_group))
            return true;
        return ::chown(path.constData(), static_cast<uid_t>(m_user), static_cast<gid_t>(m_group)) ==
               0;
#else
        Q_UNUSED(path)
        return true;
#endif
    }

private:
    FileOwner(quint64 user, quint64 group)
        : m_user(user)
        , m_group(group)
    {}
    quint64 m_user = 0;
    quint64 m_group = 0;
};
