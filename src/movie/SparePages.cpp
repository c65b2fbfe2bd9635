#include "movie/SparePages.h"

#include "movie/MoviePlayerPage.h"
#include "movie/WebEngine.h"

#include <QFileInfo>
#include <QWebEngineHistory>
#include <QWebEngineProfile>

namespace {

// The profile holds the waiting pages: they are found there, by this name.
const QString& spareName()
{
    static const QString name = QStringLiteral("corvana-spare-page");
    return name;
}

QString key(const QString& rootFolder)
{
    return QFileInfo(rootFolder).canonicalFilePath();
}

MoviePlayerPage* waiting(const QString& root)
{
    const auto pages = WebEngine::profile()->findChildren<MoviePlayerPage*>(
        spareName(), Qt::FindDirectChildrenOnly);
    for (MoviePlayerPage* page : pages)
        if (key(page->sandbox().rootFolder()) == root)
            return page;
    return nullptr;
}

} // namespace

MoviePlayerPage* SparePages::take(const QString& rootFolder)
{
    const QString root = key(rootFolder);
    MoviePlayerPage* page = root.isEmpty() ? nullptr : waiting(root);
    if (!page || !page->isLoaded() || page->url() != QUrl(QStringLiteral("about:blank")))
        return nullptr;
    page->history()->clear();
    page->setObjectName(QString());
    page->setParent(nullptr);
    return page;
}

void SparePages::keep(MoviePlayerPage* page)
{
    const QString root = key(page->sandbox().rootFolder());
    if (root.isEmpty() || waiting(root)) {
        page->deleteLater();
        return;
    }
    // Nothing of the last movie goes on: its document, sound and timers end here.
    page->triggerAction(QWebEnginePage::Stop);
    page->load(QUrl(QStringLiteral("about:blank")));
    page->setObjectName(spareName());
    page->setParent(WebEngine::profile());
}

void SparePages::clear(QObject* profile)
{
    const auto pages =
        profile->findChildren<MoviePlayerPage*>(spareName(), Qt::FindDirectChildrenOnly);
    qDeleteAll(pages);
}
