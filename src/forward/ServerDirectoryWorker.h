#pragma once

#include "forward/ServerPhysician.h"
#include "forward/ServerSettings.h"

#include <QObject>

#include <atomic>
#include <memory>

class Database;

// ServerDirectory's work, on its thread, over a connection of its own.
class ServerDirectoryWorker final : public QObject
{
    Q_OBJECT

public:
    ServerDirectoryWorker(ServerSettings server, std::shared_ptr<std::atomic<quint64>> latest);
    ~ServerDirectoryWorker() override;

    void search(const QString& text, quint64 ticket);
    void read(int serverId);

signals:
    void found(const QString& text, const QList<ServerPhysician>& physicians);
    void searchFailed(const QString& text);
    void picked(const ServerPick& pick);
    void readFailed(int serverId);

private:
    Database& open();
    void forget();

    ServerSettings m_server;
    std::shared_ptr<std::atomic<quint64>> m_latest;
    std::unique_ptr<Database> m_database;
    bool m_orderIndex = false;
};
