/*
 * scan walks a folder and all its subfolders. It lists each regular file except a top-level
 * CONF.INI with its relative path, size and SHA-256, then sorts the list by path. store then
 * copies each listed file into the destination under its hex hash, rehashing the bytes as they are
 * copied.
 */
#include "fleet/PackagePublisher.h"

#include "core/CorvanaError.h"
#include "fleet/FileHash.h"
#include "fleet/PackagePath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

PackagePublisher::PackagePublisher(QString destination)
    : m_destination(std::move(destination))
{}

FleetManifest PackagePublisher::scan(const QString& folder) const
{
    const QDir root(folder);
    if (!QFileInfo(folder).isDir())
        throw CorvanaError(QStringLiteral("No existe la carpeta «%1».").arg(folder));
    FleetManifest manifest;
    // Hidden and system entries are included so none escapes the checks. Links are listed too, and
    // refused below.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString path = root.relativeFilePath(info.filePath());
        // Tested before isDir, so a link to a folder is refused rather than passed over.
        if (info.isSymLink())
            throw CorvanaError(
                QStringLiteral("«%1» es un enlace: un paquete solo lleva archivos.").arg(path));
        if (info.isDir())
            continue;
        if (!info.isFile())
            throw CorvanaError(QStringLiteral("«%1» no es un archivo.").arg(path));
        // The relative path is compared whole, so only CONF.INI at the top is left out. One in a
        // subfolder is published.
        if (path.compare(QLatin1String("CONF.INI"), Qt::CaseInsensitive) == 0)
            continue;
        if (!PackagePath::isSafe(path))
            throw CorvanaError(
                QStringLiteral("El nombre «%1» no puede ir en un paquete.").arg(path));
        manifest.files.append({path, info.size(), FileHash::sha256(info.filePath())});
    }
    // Sorting makes the list independent of the order in which the file system returns entries.
    std::sort(manifest.files.begin(), manifest.files.end(),
              [](const ManifestFile& a, const ManifestFile& b) { return a.path < b.path; });
    if (manifest.files.isEmpty())
        throw CorvanaError(QStringLiteral("La carpeta «%1» no tiene archivos.").arg(folder));
    return manifest;
}

int PackagePublisher::store(const FleetManifest& manifest, const QString& folder) const
{
    const QDir destination(m_destination);
    if (!destination.exists())
        throw CorvanaError(QStringLiteral("No existe la carpeta de destino «%1» ([FLOTA] "
                                          "Destino).")
                               .arg(m_destination));
    int copied = 0;
    for (const ManifestFile& file : manifest.files) {
        // Named by the lowercase hex text of the hash, the same form the copy loop compares
        // against.
        const QString target = destination.filePath(QString::fromLatin1(file.sha256));
        const QFileInfo there(target);
        // A regular file of the right size under the hash counts as already stored. A hash listed
        // twice is therefore copied and counted once.
        if (there.isFile() && !there.isSymLink() && there.size() == file.size)
            continue;
        QFile source(QDir(folder).filePath(file.path));
        if (!source.open(QIODevice::ReadOnly))
            throw CorvanaError(QStringLiteral("No se puede leer «%1».").arg(file.path));
        // Written whole under a temporary name, then renamed: the HTTP server
        // never serves half a file under its hash.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            throw CorvanaError(QStringLiteral("No se puede escribir en «%1».").arg(m_destination));
        QByteArray block(1 << 16, Qt::Uninitialized);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (;;) {
            const qint64 read = source.read(block.data(), block.size());
            if (read < 0)
                throw CorvanaError(QStringLiteral("No se puede leer «%1».").arg(file.path));
            if (read == 0)
                break;
            hash.addData(QByteArrayView(block.constData(), read));
            if (out.write(block.constData(), read) != read)
                throw CorvanaError(QStringLiteral("No se puede escribir en «%1» (¿disco lleno?).")
                                       .arg(m_destination));
        }
        // The file changed since it was listed: its hash would lie.
        if (hash.result().toHex() != file.sha256)
            throw CorvanaError(
                QStringLiteral("«%1» ha cambiado mientras se publicaba.").arg(file.path));
        // Any throw before commit leaves the target untouched, since an uncommitted QSaveFile
        // discards its temporary file.
        if (!out.commit())
            throw CorvanaError(
                QStringLiteral("No se puede escribir en «%1» (¿disco lleno?).").arg(m_destination));
        ++copied;
    }
    // 0 when the destination already held every file.
    return copied;
}
