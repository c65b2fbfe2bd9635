#pragma once

#include "core/ContentType.h"
#include "system/OpenedFile.h"

#include <QFile>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// What a movie may read or have opened, and what a visitor is sent: regular
// files of the presentation inside one root folder, of a kind that is needed,
// never the program's own secrets and data. Decided by what the file is: the
// name is checked as written, then the one open descriptor is checked (a
// regular file with one name, none of the program's files by identity, inside
// the root where it really lies, content of the kind its name promises), and
// that descriptor is the one read. The scheme that serves movies, the movie
// commands and the dispatcher's attachments share it.
class MovieFileRule final
{
public:
    explicit MovieFileRule(const QString& root);

    // What the file is wanted for: served to a movie, opened as a document
    // (VERARCHIVO, ABRIRFICHERO), or attached to a mail (PDF only).
    enum class Use
    {
        Movie,
        Document,
        Attachment
    };

    struct Opened
    {
        std::unique_ptr<QFile> file; // open for reading, at its start; null when refused
        QString realPath;
        ContentKind kind = ContentKind::None;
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

    // Opens a file inside the root for reading, for that use.
    Opened open(const QString& path, Use use = Use::Movie) const;

    // One of the program's own files or folders (absolute path, as written or
    // real): never for a movie, whatever the folder allows.
    bool isProgramData(const QString& path) const;

    // A document a movie may have opened in its program: PDF, pictures,
    // video, sound, HTML, office documents, by the file's suffix.
    static bool isDocument(const QString& fileName);

private:
    QString refusalOf(const OpenedFile& file) const;

    QString m_root;     // as written, cleaned
    QString m_realRoot; // after links; empty when it does not exist
    QString m_database; // the database file of the root's DAT/CONF.INI, real path
    // CONF.INI, the database and its companions, the data folders' files.
    QList<FileIdentity> m_protected;
};
