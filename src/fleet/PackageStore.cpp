/*
 * Keeps packages under root/paquetes/vN. Each package is built in a staging folder and renamed
 * into place only when all its files, its manifest and its signature are there. Two symbolic links
 * at the root, actual and anterior, name the package shown and the one shown before it; switchTo
 * and withdraw change only these links. Each manifest read from disk is opened again with the
 * public key, so a package is verified on use as well as on arrival.
 */
#include "fleet/PackageStore.h"

#include "core/CorvanaError.h"
#include "core/PrivateFiles.h"
#include "fleet/FileHash.h"
#include "fleet/FleetLogging.h"
#include "fleet/PackageDownloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStorageInfo>

#include <cstdio>

namespace {

const QString kPackages = QStringLiteral("paquetes");
const QString kCurrent = QStringLiteral("actual");
const QString kPrevious = QStringLiteral("anterior");
const QString kManifest = QStringLiteral("manifiesto.json");
const QString kSignature = QStringLiteral("manifiesto.firma");
const QString kPart = QStringLiteral(".parte");

// Gives empty bytes when the file cannot be opened. The manifest is read to one byte past its
// maximum, so an oversized file is not cut to an acceptable length.
QByteArray readAll(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

void writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw CorvanaError(QStringLiteral("No se puede escribir «%1» (¿disco lleno?).").arg(path));
}

void copyChecked(const QString& from, const QString& to, const ManifestFile& file)
{
    // The old copy is removed first because QFile::copy does not overwrite. The new copy is then
    // hashed again.
    QFile::remove(to);
    if (!QFile::copy(from, to) || FileHash::sha256(to) != file.sha256)
        throw CorvanaError(QStringLiteral("No se puede copiar «%1».").arg(file.path));
}

} // namespace

PackageStore::PackageStore(QString root, QByteArray publicKey)
    : m_root(std::move(root))
    , m_publicKey(std::move(publicKey))
{
    // Each construction makes sure the packages folder exists, so any caller may build a fresh
    // store.
    if (!PrivateFiles::makeFolder(QDir(m_root).filePath(kPackages)))
        throw CorvanaError(QStringLiteral("No se puede crear la carpeta «%1».").arg(m_root));
}

QString PackageStore::packageFolder(qint64 version) const
{
    // For example, root /s and version 7 give /s/paquetes/v7.
    return QDir(m_root).filePath(kPackages + QStringLiteral("/v%1").arg(version));
}

FleetManifest PackageStore::readManifest(const QString& folder) const
{
    SignedManifest held;
    held.json = readAll(QDir(folder).filePath(kManifest), FleetManifest::kMaxBytes + 1);
    held.signature = readAll(QDir(folder).filePath(kSignature), 1024);
    return held.open(m_publicKey);
}

QString PackageStore::currentFolder() const
{
    const QFileInfo link(QDir(m_root).filePath(kCurrent));
    // A missing or dangling link, or a plain folder named actual, gives an empty string.
    return link.isSymLink() && link.isDir() ? link.canonicalFilePath() : QString();
}

FleetManifest PackageStore::current() const
{
    const QString folder = currentFolder();
    if (folder.isEmpty())
        return {};
    return readManifest(folder);
}

bool PackageStore::holds(qint64 version) const
{
    // The signature is written into the staging folder after every file, and the folder takes this
    // name only by a rename, so the signature's presence marks a whole package.
    return QFileInfo::exists(QDir(packageFolder(version)).filePath(kSignature));
}

qint64 PackageStore::prepare(const SignedManifest& signedManifest, const QString& origin,
                             PackageDownloader& downloader)
{
    const FleetManifest manifest = signedManifest.open(m_publicKey);
    const FleetManifest shown = current();
    // Only a version older than the one shown is refused.
    if (manifest.version < shown.version)
        throw CorvanaError(QStringLiteral("La versión %1 es anterior a la que se muestra (%2): "
                                          "no se instala.")
                               .arg(manifest.version)
                               .arg(shown.version));
    if (holds(manifest.version))
        return manifest.version;

    // Files that a package held already has, by their hash.
    QHash<QByteArray, QString> local;
    const QString shownFolder = currentFolder();
    for (const ManifestFile& file : shown.files)
        local.insert(file.sha256, QDir(shownFolder).filePath(file.path));

    const QDir staging(
        QDir(m_root).filePath(QStringLiteral("preparando-v%1").arg(manifest.version)));
    // Refused at once when the files to fetch cannot fit, rather than part-way.
    qint64 needed = 0;
    // Example: three files of 100 MB, one in the shown package and one finished in staging, need
    // 100 MB. A half-fetched .parte file is counted whole.
    for (const ManifestFile& file : manifest.files)
        if (!local.contains(file.sha256) && !QFileInfo::exists(staging.filePath(file.path)))
            needed += file.size;
    // A negative figure skips the test. The shortfall is shown as whole MiB plus one, so 1.5 MiB
    // short reports 2.
    const qint64 available = QStorageInfo(m_root).bytesAvailable();
    if (available >= 0 && needed > available)
        throw CorvanaError(QStringLiteral("No hay espacio en el disco para el paquete %1: "
                                          "faltan %2 MB.")
                               .arg(manifest.version)
                               .arg((needed - available) / (1024 * 1024) + 1));
    for (const ManifestFile& file : manifest.files) {
        const QString target = staging.filePath(file.path);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            throw CorvanaError(QStringLiteral("No se puede crear «%1».").arg(target));
        // A file under its own name checked out before a cut; checked again,
        // since a staging folder may outlive a change of server or key.
        const QFileInfo done(target);
        if (done.isFile() && !done.isSymLink() && done.size() == file.size &&
            FileHash::sha256(target) == file.sha256)
            continue;
        // A file takes its own name only after fetch or copyChecked has checked its hash. The
        // .parte name keeps an unfinished file from passing for done.
        const QString part = target + kPart;
        if (local.contains(file.sha256)) {
            copyChecked(local.value(file.sha256), part, file);
        } else {
            downloader.fetch(origin + QLatin1Char('/') + QString::fromLatin1(file.sha256), part,
                             file.size, file.sha256);
        }
        if (std::rename(QFile::encodeName(part).constData(),
                        QFile::encodeName(target).constData()) != 0)
            throw CorvanaError(QStringLiteral("No se puede escribir «%1».").arg(target));
    }
    writeWhole(staging.filePath(kManifest), signedManifest.json);
    writeWhole(staging.filePath(kSignature), signedManifest.signature);
    // The one step that makes the package whole where it is looked for.
    if (std::rename(QFile::encodeName(staging.path()).constData(),
                    QFile::encodeName(packageFolder(manifest.version)).constData()) != 0)
        throw CorvanaError(
            QStringLiteral("No se puede guardar el paquete %1.").arg(manifest.version));
    qCInfo(lcFleet) << "package ready: version" << manifest.version;
    return manifest.version;
}

void PackageStore::link(const QString& name, const QString& target) const
{
    const QString path = QDir(m_root).filePath(name);
    // The new link is made under a side name and renamed over the old one, which replaces it in
    // one step. A leftover side name is removed first because QFile::link will not overwrite.
    const QString fresh = path + QStringLiteral(".nuevo");
    QFile::remove(fresh);
    if (!QFile::link(target, fresh) ||
        std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0)
        throw CorvanaError(QStringLiteral("No se puede cambiar «%1».").arg(path));
}

void PackageStore::switchTo(qint64 version)
{
    if (!holds(version))
        throw CorvanaError(QStringLiteral("El paquete %1 no está completo.").arg(version));
    // Throws if the held manifest no longer verifies, before any link changes.
    readManifest(packageFolder(version)); // its signature, once more
    const QString shown = currentFolder();
    const QString target = kPackages + QStringLiteral("/v%1").arg(version);
    // anterior is left alone when this version is already shown, so it does not end up naming the
    // shown package.
    if (!shown.isEmpty() && shown != QFileInfo(packageFolder(version)).canonicalFilePath())
        link(kPrevious, QDir(QFileInfo(m_root).canonicalFilePath()).relativeFilePath(shown));
    // The target is relative, so the link resolves inside the root's paquetes folder.
    link(kCurrent, target);
}

void PackageStore::withdraw()
{
    const QString shown = currentFolder();
    if (shown.isEmpty())
        return;
    link(kPrevious, QDir(QFileInfo(m_root).canonicalFilePath()).relativeFilePath(shown));
    // After this, currentFolder() is empty and current() returns an empty manifest.
    QFile::remove(QDir(m_root).filePath(kCurrent));
}
