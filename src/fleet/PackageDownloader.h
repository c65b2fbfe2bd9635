#pragma once

#include <QByteArray>
#include <QString>

// Downloads one file of a package over HTTP(S) with libcurl, streamed to
// disk as it comes (never whole in memory), resuming what the file already
// holds with an HTTP Range request. Bytes beyond the expected size are
// refused as they come. Throws CorvanaError; what arrived before a cut stays
// for the next attempt, a file whose hash is wrong is removed.
class PackageDownloader final
{
public:
    explicit PackageDownloader(int stallSeconds = 30);

    void fetch(const QString& url, const QString& path, qint64 size, const QByteArray& sha256);

private:
    int m_stallSeconds;
};
