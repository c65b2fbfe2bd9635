#include "movie/WebEngineSchemeHandler.h"

#include "core/FlashRuntime.h"
#include "core/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace {

bool g_registered = false;
// The live hosts and the root folders they serve.
QHash<QString, QString> g_rootOfHost;

QString hostPagePath()
{
    return WebEngineSchemeHandler::runtimePath() + QStringLiteral("swf.html");
}

// The Flash player's page and its script, from the program's resources.
QString hostPageResource(const QUrl& url)
{
    for (const char* name : {"swf.html", "swf.js"})
        if (url.path() == WebEngineSchemeHandler::runtimePath() + QLatin1String(name))
            return QStringLiteral(":/corvana/movie/") + QLatin1String(name);
    return {};
}

} // namespace

WebEngineSchemeHandler::WebEngineSchemeHandler(QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
{}

QByteArray WebEngineSchemeHandler::schemeName()
{
    return QByteArrayLiteral("corvana");
}

void WebEngineSchemeHandler::registerScheme()
{
    if (g_registered)
        return;
    g_registered = true;
    QWebEngineUrlScheme scheme(schemeName());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure and fetchable like https; no other scheme may reach it.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QString WebEngineSchemeHandler::runtimePath()
{
    return QStringLiteral("/.corvana/");
}

QString WebEngineSchemeHandler::mimeType(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    static const QHash<QString, QString> known{
        {QStringLiteral("wasm"), QStringLiteral("application/wasm")},
        {QStringLiteral("js"), QStringLiteral("text/javascript")},
        {QStringLiteral("mjs"), QStringLiteral("text/javascript")},
        {QStringLiteral("html"), QStringLiteral("text/html")},
        {QStringLiteral("htm"), QStringLiteral("text/html")},
        {QStringLiteral("css"), QStringLiteral("text/css")},
        {QStringLiteral("swf"), QStringLiteral("application/x-shockwave-flash")},
        {QStringLiteral("json"), QStringLiteral("application/json")},
        {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
    };
    const auto it = known.constFind(suffix);
    if (it != known.constEnd())
        return *it;
    static const QMimeDatabase db;
    return db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
}

QString WebEngineSchemeHandler::newOrigin(const QString& rootFolder)
{
    const QString root = QFileInfo(rootFolder).canonicalFilePath();
    QString host;
    do {
        host = QStringLiteral("m%1").arg(QRandomGenerator::system()->generate64(), 16, 16,
                                         QLatin1Char('0'));
    } while (g_rootOfHost.contains(host));
    g_rootOfHost.insert(host, root);
    return host;
}

void WebEngineSchemeHandler::forgetOrigin(const QString& host)
{
    g_rootOfHost.remove(host);
}

QString WebEngineSchemeHandler::rootOf(const QUrl& url)
{
    if (url.scheme() != QLatin1String(schemeName()))
        return {};
    return g_rootOfHost.value(url.host());
}

QUrl WebEngineSchemeHandler::urlFor(const QString& host, const QString& filePath)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(schemeName()));
    url.setHost(host);
    const QString root = g_rootOfHost.value(host);
    const QString file = QFileInfo(filePath).canonicalFilePath();
    url.setPath(QLatin1Char('/') + QDir(root).relativeFilePath(file));
    return url;
}

QUrl WebEngineSchemeHandler::flashPage(const QString& host)
{
    QUrl page;
    page.setScheme(QString::fromLatin1(schemeName()));
    page.setHost(host);
    page.setPath(hostPagePath());
    return page;
}

QUrl WebEngineSchemeHandler::flashPageFor(const QString& host, const QString& filePath)
{
    const QUrl movie = urlFor(host, filePath);
    QUrl page = movie;
    page.setPath(hostPagePath());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("movie"), movie.path(QUrl::FullyEncoded));
    page.setQuery(query);
    return page;
}

MovieFileRule::Opened WebEngineSchemeHandler::openFile(const QUrl& url)
{
    MovieFileRule::Opened refused;
    const QString root = rootOf(url);
    const std::optional<QString> path = MovieFileRule::decodeUrlPath(url.path(QUrl::FullyEncoded));
    if (root.isEmpty() || !path) {
        refused.refusal = QStringLiteral("not a plain path of a folder");
        return refused;
    }
    const QString runtime = runtimePath().mid(1);
    if (path->startsWith(runtime)) {
        const QString name = path->mid(runtime.size());
        if (name.contains(QLatin1Char('/'))) {
            refused.refusal = QStringLiteral("below the runtime's folder");
            return refused;
        }
        const MovieFileRule rule(FlashRuntime::folder());
        return rule.open(rule.resolve(FlashRuntime::folder(), name));
    }
    // Names written on Windows may differ in letter case from the files.
    const MovieFileRule rule(root);
    return rule.open(rule.resolve(root, *path));
}

QString WebEngineSchemeHandler::localFile(const QUrl& url)
{
    return openFile(url).realPath;
}

void WebEngineSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != QByteArrayLiteral("GET")) {
        qCWarning(lcMovie) << "Refused a movie's" << job->requestMethod() << "request for"
                           << url.toDisplayString();
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (const QString page = hostPageResource(url); !page.isEmpty() && !rootOf(url).isEmpty()) {
        job->reply(mimeType(page).toUtf8(), new QFile(page, job));
        return;
    }
    MovieFileRule::Opened opened = openFile(url);
    if (!opened.file) {
        qCWarning(lcMovie).noquote() << "Refused a movie's request for" << url.toDisplayString()
                                     << "(" + opened.refusal + ")";
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QFile* device = opened.file.release();
    device->setParent(job);
    job->reply(mimeType(opened.realPath).toUtf8(), device);
}
