// A stand's download as a process of its own, for the test that kills it
// part-way: fleet_child ROOT PUBLIC_KEY MANIFEST SIGNATURE ORIGIN. Given
// FLEET_CHILD_FILE_LIMIT, no file it writes may grow past that many bytes:
// its writes then fail as on a full disk.

#include "core/CorvanaError.h"
#include "fleet/FleetKeys.h"
#include "fleet/PackageDownloader.h"
#include "fleet/PackageStore.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (const qint64 limit = qEnvironmentVariableIntValue("FLEET_CHILD_FILE_LIMIT"); limit > 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit bytes{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (setrlimit(RLIMIT_FSIZE, &bytes) != 0)
            return 3;
    }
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
