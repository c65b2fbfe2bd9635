// A stand's download as a process of its own, for the test that kills it
// part-way: fleet_child ROOT PUBLIC_KEY MANIFEST SIGNATURE ORIGIN.

#include "core/CorvanaError.h"
#include "fleet/FleetKeys.h"
#include "fleet/PackageDownloader.h"
#include "fleet/PackageStore.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 6)
        return 2;
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    try {
        PackageStore store(args[1], FleetKeys::publicKeyFromText(args[2]));
        PackageDownloader downloader;
        store.prepare({read(args[3]), read(args[4])}, args[5], downloader);
        return 0;
    } catch (const CorvanaError& error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
        return 1;
    }
}
