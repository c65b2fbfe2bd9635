#include "movie/FlashPagePool.h"

#include "core/FlashRuntime.h"
#include "core/Logging.h"
#include "movie/MoviePlayerPage.h"
#include "movie/WebEngine.h"
#include "movie/WebEngineSchemeHandler.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QWebEngineProfile>

namespace {

QHash<QString, QPointer<MoviePlayerPage>> g_waiting;

QString key(const QString& rootFolder)
{
    return QFileInfo(rootFolder).canonicalFilePath();
}

} // namespace

void FlashPagePool::prepare(const QString& rootFolder)
{
    const QString root = key(rootFolder);
    if (root.isEmpty() || g_waiting.value(root) || !FlashRuntime::isInstalled())
        return;
    // Owned by the profile while it waits, so it goes before the profile does.
    auto* page = new MoviePlayerPage(WebEngineSandbox(root), WebEngine::profile());
    // The page's origin is the one of the movie it will play.
    page->load(WebEngineSchemeHandler::flashPage(page->openOrigin()));
    g_waiting.insert(root, page);
}

MoviePlayerPage* FlashPagePool::take(const QString& rootFolder)
{
    MoviePlayerPage* page = g_waiting.take(key(rootFolder)).data();
    if (page)
        page->setParent(nullptr);
    return page;
}

void FlashPagePool::clear()
{
    for (const QPointer<MoviePlayerPage>& page : std::as_const(g_waiting))
        delete page.data();
    g_waiting.clear();
}
