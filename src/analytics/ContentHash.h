#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

// The SHA-256 (hex) of a content file, read once per file identity (its path,
// size and modification time): a movie played a thousand times is hashed once,
// and a file replaced under the same name is hashed again.
class ContentHash final
{
public:
    // Empty when the file cannot be read.
    QString of(const QString& file);

private:
    struct Known
    {
        qint64 size = -1;
        QDateTime modified;
        QString hash;
    };
    QHash<QString, Known> m_known;
};
