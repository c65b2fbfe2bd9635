#pragma once

#include "fleet/FleetSettings.h"

#include <QMutex>
#include <QObject>
#include <QThread>

class FleetWorker;

// Keeps the stand's package current: every Intervalo seconds (and on
// checkNow()) asks the server ([SERVIDOR]) which version this stand is to
// show, brings it whole into the store folder and says packageReady; writes
// a heartbeat every Latido seconds. The work runs on a thread of its own,
// never the screen thread. switchTo() shows a ready package, at a moment the
// caller chooses (nobody at the stand).
class FleetUpdater final : public QObject
{
    Q_OBJECT

public:
    FleetUpdater(FleetSettings settings, QString serverConnection, QString storeRoot,
                 QString programVersion, QObject* parent = nullptr);
    ~FleetUpdater() override;

    // The longest wait for one operation on the server; set before start().
    void setOperationTimeout(int milliseconds) { m_operationTimeoutMs = milliseconds; }
    void start();
    // Shows version from now on (one rename of a link; the previous package
    // is kept). Throws CorvanaError when it is not held whole.
    void switchTo(qint64 version);
    // Shows no package (a recall).
    void withdraw();
    // The folder of the package shown; empty when none.
    QString currentFolder() const;

public slots:
    void checkNow();
    void beatNow();

signals:
    void packageReady(qint64 version);
    void recalled(qint64 version);
    // The package shown is past its last day by the trusted time (the later
    // of the clock and the time mark): even offline, a clock set back does
    // not bring it back.
    void expired(qint64 version);
    void failed(const QString& reason);
    void checked();

private:
    FleetSettings m_settings;
    QString m_serverConnection;
    QString m_storeRoot;
    QString m_programVersion;
    int m_operationTimeoutMs = 15000;
    QThread m_thread;
    FleetWorker* m_worker = nullptr; // lives on m_thread
    mutable QMutex m_switchMutex;
};
