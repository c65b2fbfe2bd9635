#pragma once

#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// What a movie may read or have opened: files of its presentation inside one
// root folder, never the program's own secrets and data (DAT/CONF.INI, the
// database files, the one CONF.INI names among them, KMX/, the user's data
// folder). Names are checked as written, then the opened file is checked where
// it really lies, after every link. The scheme handler that serves movies and
// the movie commands share it.
class MovieFileRule final
{
public:
    explicit MovieFileRule(const QString& root);

    struct Opened
    {
        std::unique_ptr<QFile> file; // open for reading; null when refused
        QString realPath;
        QString refusal; // why not, for the log
    };

    // The relative path an address's path names (as sent, percent-encoded),
    // segment by segment. Refused: an encoded separator, backslash or NUL in
    // a segment, double encoding, "." or ".." segments, control characters.
    static std::optional<QString> decodeUrlPath(const QString& encodedPath);

    // The path that name (written the Windows way, relative to folder) gives,
    // found in any letter case. Empty when it is absolute or climbs out of
    // the root.
    QString resolve(const QString& folder, const QString& name) const;

    // Opens a file inside the root for reading. Refused when it is no regular
    // file, lies outside the root once opened, or is the program's own.
    Opened open(const QString& path) const;

    // One of the program's own files or folders (absolute path, as written or
    // real): never for a movie, whatever the folder allows.
    bool isProgramData(const QString& path) const;

    // A document a movie may have opened in its program: PDF, pictures,
    // video, sound, HTML, office documents, by the file's suffix.
    static bool isDocument(const QString& fileName);

private:
    QString m_root;     // as written, cleaned
    QString m_realRoot; // after links; empty when it does not exist
    QString m_database; // the database file of the root's DAT/CONF.INI, real path
};
