#pragma once

#include "system/MovieFileRule.h"

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

// Serves the movies through the program's own URL scheme, so that they have a
// proper origin (WebAssembly cannot be loaded from file: pages). Each movie
// the program loads gets a host of its own, an origin that no other movie
// shares (its storage, channels and shared workers); a request is answered
// only with a file inside the host's root folder, or with one of the movie
// runtime's files.
class WebEngineSchemeHandler final : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    explicit WebEngineSchemeHandler(QObject* parent = nullptr);

    static QByteArray schemeName();
    // Registers the scheme with the engine; must come before the engine starts.
    static void registerScheme();
    // Where the runtime's own files are asked for, on every host.
    static QString runtimePath();
    static QString mimeType(const QString& fileName);

    // A new host serving rootFolder: an origin for one movie, which nobody
    // can guess; forgetOrigin ends it, and its addresses are refused.
    static QString newOrigin(const QString& rootFolder);
    static void forgetOrigin(const QString& host);
    // The root folder a live host serves, empty for any other address.
    static QString rootOf(const QUrl& url);

    // The address of a file inside the root folder of host.
    static QUrl urlFor(const QString& host, const QString& filePath);
    // The page that plays a Flash movie (a file inside the root folder of
    // host), and the same page waiting for one.
    static QUrl flashPageFor(const QString& host, const QString& filePath);
    static QUrl flashPage(const QString& host);
    // The local file an address of this scheme names (its real path), empty
    // when it names none a movie may read inside its root folder (or the
    // runtime's folder).
    static QString localFile(const QUrl& url);
    // That file, opened; the path rules are MovieFileRule's.
    static MovieFileRule::Opened openFile(const QUrl& url);

    void requestStarted(QWebEngineUrlRequestJob* job) override;
};
