// Forwards a kiosk's database to a server until nothing is pending, as the
// kiosk's forwarder does, for tests that kill it at any moment.
// Usage: forward_child LOCAL_CONNECTION SERVER_CONNECTION
// Exits 0 once everything is forwarded, 1 when a run fails.

#include "forward/Forwarder.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    ServerSettings server;
    server.connectionString = args[2];
    server.intervalSeconds = 3600;
    Forwarder forwarder(args[1], server);
    forwarder.setOperationTimeout(5000);
    QObject::connect(&forwarder, &Forwarder::statusChanged, &app, [](const ForwardStatus& status) {
        if (status.failing)
            QCoreApplication::exit(1);
        else if (status.pendingUsers == 0 && status.pendingOrders == 0)
            QCoreApplication::exit(0);
    });
    forwarder.start();
    return app.exec();
}
