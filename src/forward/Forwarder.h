#pragma once

#include "forward/ForwardStatus.h"
#include "forward/ServerSettings.h"

#include <QMutex>
#include <QObject>
#include <QThread>

class ForwardWorker;

// Forwards the kiosk's physicians and orders from its local database to the
// server, every intervalSeconds and on forwardNow(). The work runs on a
// thread of its own with connections of its own: nothing here blocks the
// thread that made the Forwarder. Destroying it waits for the operation
// under way, which the operation timeout bounds.
class Forwarder final : public QObject
{
    Q_OBJECT

public:
    Forwarder(QString localConnectionString, ServerSettings server, QObject* parent = nullptr);
    ~Forwarder() override;

    // The longest wait for one operation on the server (15 s unless set);
    // set before start().
    void setOperationTimeout(int milliseconds) { m_operationTimeoutMs = milliseconds; }
    void start();
    ForwardStatus status() const;

public slots:
    void forwardNow();

signals:
    void statusChanged(const ForwardStatus& status);

private:
    void takeStatus(const ForwardStatus& status);

    QString m_localConnectionString;
    ServerSettings m_server;
    int m_operationTimeoutMs = 15000;
    QThread m_thread;
    ForwardWorker* m_worker = nullptr; // lives on m_thread
    mutable QMutex m_statusMutex;
    ForwardStatus m_status;
};
