#pragma once

#include <QString>
#include <QUrl>

// Decides which addresses a movie may reach: files inside one root folder
// (the program's folder) through the program's own scheme, under the one
// host (origin) the movie was given, and the empty page, nothing else.
class WebEngineSandbox final
{
public:
    explicit WebEngineSandbox(const QString& rootFolder);

    const QString& rootFolder() const { return m_root; }
    // The movie's origin, a host of WebEngineSchemeHandler; none at first.
    const QString& origin() const { return m_origin; }
    void setOrigin(const QString& host) { m_origin = host; }

    // A page the movie may show in its main frame or in a frame.
    bool allowsNavigation(const QUrl& url) const;
    // A file or other resource the movie may load.
    bool allowsResource(const QUrl& url) const;
    // A local path inside the root folder, after links and ".." are followed,
    // that is none of the program's own files (MovieFileRule).
    bool containsPath(const QString& path) const;

private:
    QString m_root;
    QString m_origin;
};
