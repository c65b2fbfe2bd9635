#include "movie/WebEngineSandbox.h"

#include "movie/WebEngineSchemeHandler.h"
#include "system/MovieFileRule.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The real path of a file that may not exist yet: its existing folders are
// followed through links, the rest is kept as written.
QString realPath(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    QFileInfo info(clean);
    if (info.exists())
        return info.canonicalFilePath();
    QString tail = info.fileName();
    QString folder = info.path();
    while (!QFileInfo::exists(folder)) {
        const QFileInfo up(folder);
        if (up.path() == folder)
            return clean;
        tail = up.fileName() + QLatin1Char('/') + tail;
        folder = up.path();
    }
    return QFileInfo(folder).canonicalFilePath() + QLatin1Char('/') + tail;
}

} // namespace

WebEngineSandbox::WebEngineSandbox(const QString& rootFolder)
    : m_root(rootFolder.isEmpty() ? QString() : realPath(rootFolder))
{}

bool WebEngineSandbox::containsPath(const QString& path) const
{
    if (m_root.isEmpty() || path.isEmpty())
        return false;
    const QString real = realPath(path);
    const QString prefix = m_root.endsWith(QLatin1Char('/')) ? m_root : m_root + QLatin1Char('/');
    return real.startsWith(prefix) && !MovieFileRule(m_root).isProgramData(real);
}

bool WebEngineSandbox::allowsNavigation(const QUrl& url) const
{
    if (url.scheme() == QLatin1String("about"))
        return url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc");
    // Movies are served only through the program's own scheme, which answers
    // only files of the folder of its host; file: addresses are never reached.
    // Another movie's host is another origin, with that movie's storage.
    return url.scheme() == QLatin1String(WebEngineSchemeHandler::schemeName()) &&
           !m_root.isEmpty() && !m_origin.isEmpty() && url.host() == m_origin &&
           WebEngineSchemeHandler::rootOf(url) == m_root;
}

bool WebEngineSandbox::allowsResource(const QUrl& url) const
{
    const QString scheme = url.scheme();
    // Made by the page itself from its own data: no file and no network.
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return true;
    return allowsNavigation(url);
}
