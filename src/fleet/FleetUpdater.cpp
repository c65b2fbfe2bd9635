/*
 * Runs a FleetWorker on a thread of its own and relays the worker's signals to its own. checkNow
 * and beatNow reach that thread as queued calls. Showing or withdrawing a package runs in the
 * caller's thread, each time on a fresh PackageStore. start() builds the worker from copies of the
 * settings and timeout, so changes made after it do not reach the worker.
 */
#include "fleet/FleetUpdater.h"

#include "fleet/FleetKeys.h"
#include "fleet/FleetWorker.h"
#include "fleet/PackageStore.h"

#include <QMutexLocker>

FleetUpdater::FleetUpdater(FleetSettings settings, QString serverConnection, QString storeRoot,
                           QString programVersion, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_serverConnection(std::move(serverConnection))
    , m_storeRoot(std::move(storeRoot))
    , m_programVersion(std::move(programVersion))
{
    m_thread.setObjectName(QStringLiteral("fleet"));
}

FleetUpdater::~FleetUpdater()
{
    // Blocks until stop has run on the worker's thread, so its timers halt and its connection
    // closes there. This destructor must therefore not run on that thread. The worker itself is
    // deleted through deleteLater once the thread finishes.
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, &FleetWorker::stop, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void FleetUpdater::start()
{
    if (m_worker)
        return;
    // A second start() does nothing. The worker gets no parent so it can be moved to the thread,
    // and its signals reach this object queued.
    m_worker = new FleetWorker(m_settings, m_serverConnection, m_storeRoot, m_programVersion,
                               m_operationTimeoutMs);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &FleetWorker::packageReady, this, &FleetUpdater::packageReady);
    connect(m_worker, &FleetWorker::recalled, this, &FleetUpdater::recalled);
    connect(m_worker, &FleetWorker::expired, this, &FleetUpdater::expired);
    connect(m_worker, &FleetWorker::failed, this, &FleetUpdater::failed);
    connect(m_worker, &FleetWorker::checked, this, &FleetUpdater::checked);
    m_thread.start();
    // Queued, so the worker's start and the timers it makes run on the worker's thread.
    QMetaObject::invokeMethod(m_worker, &FleetWorker::start, Qt::QueuedConnection);
}

void FleetUpdater::checkNow()
{
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, &FleetWorker::check, Qt::QueuedConnection);
}

void FleetUpdater::beatNow()
{
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, &FleetWorker::beat, Qt::QueuedConnection);
}

void FleetUpdater::switchTo(qint64 version)
{
    // The mutex keeps switchTo, withdraw and currentFolder from overlapping when called from
    // several threads.
    QMutexLocker lock(&m_switchMutex);
    PackageStore(m_storeRoot, FleetKeys::publicKeyFromText(m_settings.publicKeyText))
        .switchTo(version);
}

void FleetUpdater::withdraw()
{
    QMutexLocker lock(&m_switchMutex);
    PackageStore(m_storeRoot, FleetKeys::publicKeyFromText(m_settings.publicKeyText)).withdraw();
}

QString FleetUpdater::currentFolder() const
{
    QMutexLocker lock(&m_switchMutex);
    return PackageStore(m_storeRoot, FleetKeys::publicKeyFromText(m_settings.publicKeyText))
        .currentFolder();
}
