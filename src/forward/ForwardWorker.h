#pragma once

#include "forward/ForwardStatus.h"
#include "forward/ServerSettings.h"

#include <QObject>
#include <QTimer>

#include <memory>

class Database;

// The forwarding itself, on the Forwarder's thread: its own connections to
// the local database and the server, a try every interval and on demand.
class ForwardWorker final : public QObject
{
    Q_OBJECT

public:
    ForwardWorker(QString localConnectionString, ServerSettings server);
    ~ForwardWorker() override;

public slots:
    void start();
    void forwardNow();
    void stop();

signals:
    void statusChanged(const ForwardStatus& status);

private:
    void report();

    QString m_localConnectionString;
    ServerSettings m_server;
    QTimer* m_timer = nullptr;
    ForwardStatus m_status;
};
