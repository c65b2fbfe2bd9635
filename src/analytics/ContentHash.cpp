/*
 * Gives the hex SHA-256 of a file, reusing a cached hash while the path's size and modification
 * time are unchanged; a missing, unopenable or unreadable file gives an empty string and nothing
 * is cached.
 */
#include "analytics/ContentHash.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

QString ContentHash::of(const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return {};
    const auto known = m_known.constFind(file);
    if (known != m_known.cend() && known->size == info.size() &&
        known->modified == info.lastModified())
        return known->hash;
    QFile content(file);
    if (!content.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&content))
        return {};
    const QString hex = QString::fromLatin1(hash.result().toHex());
    m_known.insert(file, {info.size(), info.lastModified(), hex});
    return hex;
}
