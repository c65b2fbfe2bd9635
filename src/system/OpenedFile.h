#pragma once

#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// Which file a name leads to, as the system tells them apart.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A file opened for reading once, and what the system says of the open
// descriptor: whether it is a regular file, how many names (hard links) it
// has, which file it is and where it really lies. Every check and every read
// use that descriptor, so a name is looked up once, however long it is.
class OpenedFile final
{
public:
    // Links on the way are followed once, by the system, while opening.
    static OpenedFile open(const QString& path);
    // The identity of the file a name leads to now; none when missing.
    static std::optional<FileIdentity> identityOf(const QString& path);

    bool isOpen() const { return m_file != nullptr; }
    bool isRegular() const { return m_regular; }
    qint64 links() const { return m_links; }
    qint64 size() const { return m_size; }
    const FileIdentity& identity() const { return m_identity; }
    // Where the open file lies, after every link; asked of the descriptor.
    const QString& realPath() const { return m_realPath; }

    // The first bytes, read from the descriptor; it reads from the start again after.
    QByteArray head(qint64 bytes) const;
    // The open file, for reading; the descriptor closes with it.
    std::unique_ptr<QFile> take() { return std::move(m_file); }

private:
    std::unique_ptr<QFile> m_file;
    bool m_regular = false;
    qint64 m_links = 0;
    qint64 m_size = 0;
    FileIdentity m_identity;
    QString m_realPath;
};
