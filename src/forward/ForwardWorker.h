#pragma once

#include "forward/ForwardStatus.h"
#include "forward/ServerSettings.h"

#include <QObject>

#include <functional>
#include <memory>

class Database;
class QTimer;

// The forwarding itself, on the Forwarder's thread: connections of its own
// to the kiosk's database and to the server, a run every interval and on
// demand. Each run forwards the pending physicians, then the pending orders,
// in batches: a batch is committed on the server, then marked in the kiosk's
// ledger. A failure ends the run; the next one starts again where the
// ledger says.
class ForwardWorker final : public QObject
{
    Q_OBJECT

public:
    ForwardWorker(QString localConnectionString, ServerSettings server, int operationTimeoutMs);
    ~ForwardWorker() override;

    static constexpr int kUsersPerBatch = 200;
    static constexpr int kOrdersPerBatch = 500;

public slots:
    void start();
    void forwardNow();
    void stop();

signals:
    void statusChanged(const ForwardStatus& status);

private:
    void run();
    void openLocal();
    void openServer();
    void forwardUsers();
    void forwardOrders();
    // Batches read after the last one, committed on the server, then marked.
    template <typename Rows>
    void inBatches(const char* what, const std::function<Rows(qint64)>& read,
                   const std::function<void(const Rows&)>& commit,
                   const std::function<void(const Rows&)>& mark);
    bool stopping() const;
    void succeeded();
    void failed(const QString& reason);
    void countPending();

    QString m_localConnectionString;
    ServerSettings m_server;
    int m_operationTimeoutMs;
    QTimer* m_timer = nullptr;
    std::unique_ptr<Database> m_local;
    std::unique_ptr<Database> m_remote;
    ForwardStatus m_status;
    bool m_running = false;
};
