#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// One file of a package: its path inside the presentation folder, its size
// in bytes and its SHA-256 (lowercase hex), which also names it on the
// server.
struct ManifestFile
{
    QString path;
    qint64 size = 0;
    QByteArray sha256;

    bool operator==(const ManifestFile&) const = default;
};

// A presentation package's manifest: its name, its version (a whole number
// that only goes up), its approval code, its first and last valid days (both
// included, in the stand's local time) and its files. Its JSON text is what
// the company's key signs.
class FleetManifest final
{
public:
    static constexpr qsizetype kMaxBytes = 8 * 1024 * 1024;
    static constexpr qsizetype kMaxFiles = 100000;

    QString name;
    qint64 version = 0;
    QString approval; // "código de aprobación"
    QDate firstDay;
    QDate lastDay;
    QList<ManifestFile> files;

    // The JSON text (keys in order, no blanks), the bytes that are signed.
    QByteArray toJson() const;
    // Reads a manifest from untrusted bytes; throws CorvanaError with what is
    // wrong: too large, not JSON, a field missing or of the wrong kind, a
    // path that could lead out of the folder, a path twice, a bad hash.
    static FleetManifest parse(const QByteArray& json);

    // Whether the package may be shown on day (both ends included).
    bool validOn(const QDate& day) const { return day >= firstDay && day <= lastDay; }
    qint64 totalSize() const;
};
