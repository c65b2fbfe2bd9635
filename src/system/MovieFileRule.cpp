#include "system/MovieFileRule.h"

#include "core/ConfIni.h"

#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/PathResolver.h"
#include "core/WritableFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

bool inside(const QString& folder, const QString& path)
{
    if (folder.isEmpty())
        return false;
    if (folder == QLatin1String("/"))
        return path.size() > 1 && path.startsWith(folder);
    return path.startsWith(folder + QLatin1Char('/'));
}

bool hasControlCharacter(const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return true;
    }
    return false;
}

// SQLite's, Access's and their companions (-wal, -shm, -journal, lock files).
bool isDatabaseFile(const QString& lowerName)
{
    static const QStringList suffixes = {
        QStringLiteral(".db"),      QStringLiteral(".db3"),    QStringLiteral(".sqlite"),
        QStringLiteral(".sqlite3"), QStringLiteral(".mdb"),    QStringLiteral(".accdb"),
        QStringLiteral(".ldb"),     QStringLiteral(".laccdb"), QStringLiteral("-wal"),
        QStringLiteral("-shm"),     QStringLiteral("-journal")};
    for (const QString& suffix : suffixes) {
        if (lowerName.endsWith(suffix))
            return true;
    }
    return false;
}

// The files a folder holds, below it too, up to a bound: a data folder holds
// a few.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && files.size() < 4096)
        files << it.next();
    return files;
}

} // namespace

MovieFileRule::MovieFileRule(const QString& root)
    : m_root(root.isEmpty() ? QString() : QDir::cleanPath(PathResolver::resolve(root)))
    , m_realRoot(m_root.isEmpty() ? QString() : QFileInfo(m_root).canonicalFilePath())
{
    if (m_realRoot.isEmpty())
        return;
    QStringList guarded;
    // The database CONF.INI names may have any name and lie anywhere.
    const QString conf = ConfIniPath(m_realRoot);
    guarded << conf;
    const IniFile ini(conf);
    QString source = ini.readString(QStringLiteral("CONEXION"), QStringLiteral("Data Source"));
    source.remove(QLatin1Char(';'));
    if (!source.trimmed().isEmpty()) {
        m_database = QFileInfo(PathResolver::resolve(source.trimmed())).canonicalFilePath();
        for (const char* companion : {"", "-wal", "-shm", "-journal"})
            guarded << m_database + QLatin1String(companion);
    }
    guarded += filesBelow(PathResolver::resolve(m_realRoot + QStringLiteral("/KMX")));
    // Where the program writes, unless that is the presentation's own folder.
    for (const QString& folder : {WritableFolder::userFolder(), DataFolder}) {
        const QString real = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
        if (!real.isEmpty() && real != m_realRoot && !inside(real, m_realRoot) &&
            !inside(m_realRoot, real))
            guarded += filesBelow(real);
    }
    for (const QString& path : std::as_const(guarded)) {
        if (const std::optional<FileIdentity> identity = OpenedFile::identityOf(path))
            m_protected.append(*identity);
    }
}

std::optional<QString> MovieFileRule::decodeUrlPath(const QString& encodedPath)
{
    if (!encodedPath.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QStringList segments;
    for (const QString& segment : encodedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QByteArray raw = segment.toUtf8();
        const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
        // Decoded once: what is left must be a plain name.
        if (bytes.contains('/') || bytes.contains('\\') || bytes.contains('\0') ||
            bytes.contains('%'))
            return std::nullopt;
        const QString name = QString::fromUtf8(bytes);
        if (name == QLatin1String(".") || name == QLatin1String("..") || hasControlCharacter(name))
            return std::nullopt;
        segments.append(name);
    }
    return segments.join(QLatin1Char('/'));
}

QString MovieFileRule::resolve(const QString& folder, const QString& name) const
{
    if (m_root.isEmpty() || name.isEmpty() || hasControlCharacter(name))
        return {};
    QString slashed = name;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (slashed.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(slashed) ||
        drive.match(slashed).hasMatch())
        return {};
    const QString base = QDir::cleanPath(PathResolver::resolve(folder));
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + slashed);
    if (!inside(m_root, joined))
        return {};
    return PathResolver::resolve(joined);
}

MovieFileRule::Opened MovieFileRule::open(const QString& path, Use use) const
{
    Opened result;
    const QString written = QDir::cleanPath(path);
    if (m_realRoot.isEmpty() || !inside(m_root, written)) {
        result.refusal = QStringLiteral("outside the folder");
        return result;
    }
    if (isProgramData(written)) {
        result.refusal = QStringLiteral("the program's own file");
        return result;
    }
    OpenedFile opened = OpenedFile::open(written);
    result.refusal = refusalOf(opened);
    if (!result.refusal.isEmpty())
        return result;
    // The kind, from the content read through the same descriptor.
    const QString name = opened.realPath();
    switch (use) {
    case Use::Movie:
        result.kind = ContentType::forMovie(name, opened.head(ContentType::bytesNeeded(name)));
        break;
    case Use::Document:
        result.kind = ContentType::forDocument(name, opened.head(ContentType::kHeadBytes));
        break;
    case Use::Attachment:
        result.kind = ContentType::forDocument(name, opened.head(ContentType::kHeadBytes));
        if (result.kind != ContentKind::Pdf)
            result.kind = ContentKind::None;
        break;
    }
    if (result.kind == ContentKind::None) {
        result.refusal = QStringLiteral("not of a kind this use needs, or not what its name says");
        return result;
    }
    result.realPath = name;
    result.file = opened.take();
    return result;
}

QString MovieFileRule::refusalOf(const OpenedFile& file) const
{
    if (!file.isOpen() || !file.isRegular())
        return QStringLiteral("missing or not a file");
    // A second name may be anything, anywhere: the program's secrets too.
    if (file.links() != 1)
        return QStringLiteral("a file with more than one name");
    if (m_protected.contains(file.identity()))
        return QStringLiteral("the program's own file");
    if (!inside(m_realRoot, file.realPath()))
        return QStringLiteral("leads outside the folder");
    if (isProgramData(file.realPath()))
        return QStringLiteral("the program's own file");
    return {};
}

bool MovieFileRule::isDocument(const QString& fileName)
{
    static const QSet<QString> suffixes = {
        QStringLiteral("pdf"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
        QStringLiteral("png"),  QStringLiteral("gif"),  QStringLiteral("bmp"),
        QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("webp"),
        QStringLiteral("mp4"),  QStringLiteral("m4v"),  QStringLiteral("webm"),
        QStringLiteral("avi"),  QStringLiteral("wmv"),  QStringLiteral("mpg"),
        QStringLiteral("mpeg"), QStringLiteral("mov"),  QStringLiteral("mkv"),
        QStringLiteral("ogv"),  QStringLiteral("mp3"),  QStringLiteral("wav"),
        QStringLiteral("ogg"),  QStringLiteral("oga"),  QStringLiteral("wma"),
        QStringLiteral("m4a"),  QStringLiteral("aac"),  QStringLiteral("flac"),
        QStringLiteral("htm"),  QStringLiteral("html"), QStringLiteral("doc"),
        QStringLiteral("docx"), QStringLiteral("xls"),  QStringLiteral("xlsx"),
        QStringLiteral("ppt"),  QStringLiteral("pptx"), QStringLiteral("pps"),
        QStringLiteral("ppsx"), QStringLiteral("odt"),  QStringLiteral("ods"),
        QStringLiteral("odp"),  QStringLiteral("rtf")};
    return suffixes.contains(QFileInfo(fileName).suffix().toLower());
}

bool MovieFileRule::isProgramData(const QString& path) const
{
    const QString root = inside(m_realRoot, path) ? m_realRoot
                         : inside(m_root, path)   ? m_root
                                                  : QString();
    const QString relative = (root.isEmpty() ? path : path.mid(root.size() + 1)).toLower();
    const QStringList segments = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!root.isEmpty() && segments.contains(QLatin1String("kmx")))
        return true;
    if (!m_database.isEmpty() && path.startsWith(m_database) &&
        (path.size() == m_database.size() || path.at(m_database.size()) == QLatin1Char('-')))
        return true;
    const QString name = segments.isEmpty() ? QString() : segments.last();
    // CONF.INI and the copies a write-back leaves beside it.
    if (name.startsWith(QLatin1String("conf.ini")) || isDatabaseFile(name))
        return true;
    // The user's data folder, unless the presentation itself lies in it.
    const QString userFolder = QFileInfo(WritableFolder::userFolder()).canonicalFilePath();
    return !userFolder.isEmpty() && (inside(userFolder, path) || path == userFolder) &&
           !(inside(userFolder, m_realRoot) || m_realRoot == userFolder);
}
