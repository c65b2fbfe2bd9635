#pragma once

#include "forward/ServerPhysician.h"
#include "forward/ServerSettings.h"

#include <QObject>

#include <atomic>
#include <memory>

class QThread;
class ServerDirectoryWorker;

// The user picker's search of the server: a forwarding kiosk holds only its
// own physicians, so a returning physician is looked for on the server too.
// Every call returns at once; the answer comes as a signal from a thread of
// its own, and a server that does not answer gives a failure within
// kTimeoutMs or so. Only the latest search is run: those typed over are
// dropped. Destroying it never waits for the server.
class ServerDirectory final : public QObject
{
    Q_OBJECT

public:
    explicit ServerDirectory(ServerSettings server, QObject* parent = nullptr);
    ~ServerDirectory() override;

    // Looks for the physicians whose surnames, name or e-mail start with
    // text, as the picker does; at most kMaxFound of them. A text shorter
    // than kMinLength is not searched (a visitor must not browse the
    // company's list): false, and no signal.
    bool search(const QString& text);
    // Reads one physician found, whole.
    void read(int serverId);

    static bool searchable(const QString& text);
    static constexpr int kMinLength = 3;
    static constexpr int kMaxFound = 50;
    static constexpr int kTimeoutMs = 5000;

signals:
    void found(const QString& text, const QList<ServerPhysician>& physicians);
    void searchFailed(const QString& text);
    void picked(const ServerPick& pick);
    void readFailed(int serverId);

private:
    QThread* m_thread;
    ServerDirectoryWorker* m_worker;
    std::shared_ptr<std::atomic<quint64>> m_latest;
};
