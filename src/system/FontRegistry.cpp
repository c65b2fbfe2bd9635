/*
 * Keeps the fonts loaded from files in a hash from each file's canonical path to the id
 * QFontDatabase returned. The same file, added under different names, thus loads once and can be
 * queried or removed by any of them.
 */
#include "system/FontRegistry.h"

#include "core/Logging.h"
#include "core/PathResolver.h"

#include <QFileInfo>
#include <QFontDatabase>

FontRegistry::~FontRegistry()
{
    removeAll();
}

// A file that exists gets its canonical path, so symlinks and dot segments meet; a missing one
// keeps its resolved path, so removeFont still finds its entry.
QString FontRegistry::key(const QString& fileName)
{
    const QString resolved = PathResolver::resolve(fileName);
    const QString canonical = QFileInfo(resolved).canonicalFilePath();
    return canonical.isEmpty() ? resolved : canonical;
}

bool FontRegistry::addFont(const QString& fileName)
{
    const QString path = key(fileName);
    if (m_ids.contains(path))
        return true;
    if (!QFileInfo(path).isFile()) {
        qCInfo(lcSystem) << "font file missing:" << fileName;
        return false;
    }
    const int id = QFontDatabase::addApplicationFont(path);
    // A negative id means the font database rejected the file.
    if (id < 0) {
        qCWarning(lcSystem) << "not a usable font file:" << path;
        return false;
    }
    m_ids.insert(path, id);
    qCInfo(lcSystem) << "font added:" << QFontDatabase::applicationFontFamilies(id);
    return true;
}

bool FontRegistry::removeFont(const QString& fileName)
{
    const auto it = m_ids.constFind(key(fileName));
    if (it == m_ids.cend())
        return false;
    QFontDatabase::removeApplicationFont(it.value());
    m_ids.erase(it);
    return true;
}

void FontRegistry::removeAll()
{
    for (const int id : std::as_const(m_ids))
        QFontDatabase::removeApplicationFont(id);
    m_ids.clear();
}

QStringList FontRegistry::families(const QString& fileName) const
{
    const auto it = m_ids.constFind(key(fileName));
    return it == m_ids.cend() ? QStringList() : QFontDatabase::applicationFontFamilies(it.value());
}

bool FontRegistry::contains(const QString& fileName) const
{
    return m_ids.contains(key(fileName));
}
