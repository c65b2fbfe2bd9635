#pragma once

#include "forward/ForwardRows.h"
#include "forward/ForwardStatus.h"
#include "forward/ServerSettings.h"

#include <QObject>

#include <functional>
#include <memory>

class Database;
class QTimer;

// The forwarding itself, on the Forwarder's thread: connections of its own
// to the kiosk's database and to the server, a run every interval and on
// demand. Each run first exchanges tombstones (the kiosk's go to the server,
// the server's new ones come back and the kiosk erases the physicians they
// cover), so that nothing forgotten is forwarded, and an erasure reaches the
// server before a later registration of the address updates his row there.
// Then it forwards the pending physicians, their consent records and their
// orders, in batches: a batch is committed on the server, then marked in the
// kiosk's ledger. A failure ends the run; the next one starts again where the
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
    void exchangeTombstones();
    // Learns the server's tombstones this kiosk lacks and erases here the
    // physicians they cover, and those of refused that a tombstone covers.
    void learnTombstones(const QSet<qint64>& refused);
    void forwardUsers(ServerRefusals& refused);
    void forwardConsents(ServerRefusals& refused);
    void forwardOrders(ServerRefusals& refused);
    void scrub(Database& database, bool& warned);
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
    bool m_localScrubWarned = false;
    bool m_serverScrubWarned = false;
    bool m_malformedLogged = false;
};
