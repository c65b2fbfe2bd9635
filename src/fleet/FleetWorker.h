#pragma once

#include "fleet/FleetSettings.h"
#include "fleet/PackageDownloader.h"
#include "fleet/TrustedClock.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>

class Database;
class QTimer;

// The FleetUpdater's work, on its thread: asks the server which version the
// stand is to show, brings that package whole into the store, keeps the
// time mark, and writes the heartbeats.
class FleetWorker final : public QObject
{
    Q_OBJECT

public:
    FleetWorker(FleetSettings settings, QString serverConnection, QString storeRoot,
                QString programVersion, int operationTimeoutMs);
    ~FleetWorker() override;

public slots:
    void start();
    void check();
    void beat();
    void stop();

signals:
    void packageReady(qint64 version);
    void recalled(qint64 version);
    void expired(qint64 version);
    void failed(const QString& reason);
    void checked();

private:
    Database& server();
    // Says expired once for a shown package whose last day is past by the
    // trusted time.
    void checkExpiry();
    void fail(const QString& reason);

    FleetSettings m_settings;
    QString m_serverConnection;
    QString m_storeRoot;
    QString m_programVersion;
    int m_operationTimeoutMs;
    TrustedClock m_clock;
    PackageDownloader m_downloader;
    std::unique_ptr<Database> m_server;
    QTimer* m_checkTimer = nullptr;
    QTimer* m_beatTimer = nullptr;
    QTimer* m_markTimer = nullptr;
    QElapsedTimer m_uptime;
    qint64 m_clockOffsetMs = 0;
    QString m_lastError;
    qint64 m_announced = 0; // the version last said ready
    qint64 m_expired = 0;   // the version last said expired
};
