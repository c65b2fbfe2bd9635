/*
 * Locates Ruffle's folder, from the environment variable when it is set, otherwise beside the
 * executable; isInstalled and release both look inside that folder.
 */
#include "core/FlashRuntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

QString FlashRuntime::folder()
{
    const QString configured = qEnvironmentVariable("CORVANA_RUFFLE_DIR");
    if (!configured.isEmpty())
        return configured;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ruffle");
}

bool FlashRuntime::isInstalled()
{
    const QDir dir(folder());
    // Needs ruffle.js and at least one .wasm file, whatever its name.
    return QFileInfo(dir.filePath(QStringLiteral("ruffle.js"))).isFile() &&
           !dir.entryList({QStringLiteral("*.wasm")}, QDir::Files).isEmpty();
}

QString FlashRuntime::release()
{
    QFile package(QDir(folder()).filePath(QStringLiteral("package.json")));
    if (!package.open(QIODevice::ReadOnly))
        return {};
    // A missing key or unparsable JSON yields an empty string.
    return QJsonDocument::fromJson(package.readAll())
        .object()
        .value(QStringLiteral("version"))
        .toString();
}
