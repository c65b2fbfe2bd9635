#pragma once

#include "system/MovieFileRule.h"

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

// Serves the movies through the program's own URL scheme, so that they have a
// proper origin (WebAssembly cannot be loaded from file: pages). Each root
// folder gets its own host; a request is answered only with a file inside that
// folder, or with one of the movie runtime's files.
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

    // The address of a file inside rootFolder.
    static QUrl urlFor(const QString& rootFolder, const QString& filePath);
    // The page that plays a Flash movie (a file inside rootFolder), and the
    // same page waiting for one.
    static QUrl flashPageFor(const QString& rootFolder, const QString& filePath);
    static QUrl flashPage(const QString& rootFolder);
    // The host of a root folder, made on first use, and back.
    static QString hostFor(const QString& rootFolder);
    static QString rootOf(const QUrl& url);
    // The local file an address of this scheme names (its real path), empty
    // when it names none a movie may read inside its root folder (or the
    // runtime's folder).
    static QString localFile(const QUrl& url);
    // That file, opened; the path rules are MovieFileRule's.
    static MovieFileRule::Opened openFile(const QUrl& url);

    void requestStarted(QWebEngineUrlRequestJob* job) override;
};
