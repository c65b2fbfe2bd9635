#include "forward/Forwarder.h"

#include "forward/ForwardWorker.h"

#include <QMutexLocker>

Forwarder::Forwarder(QString localConnectionString, ServerSettings server, QObject* parent)
    : QObject(parent)
    , m_localConnectionString(std::move(localConnectionString))
    , m_server(std::move(server))
{
    qRegisterMetaType<ForwardStatus>();
    m_thread.setObjectName(QStringLiteral("forward"));
}

Forwarder::~Forwarder()
{
    m_thread.requestInterruption();
    m_thread.quit();
    m_thread.wait();
}

void Forwarder::start()
{
    if (m_worker)
        return;
    m_worker = new ForwardWorker(m_localConnectionString, m_server, m_operationTimeoutMs);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &ForwardWorker::statusChanged, this, &Forwarder::takeStatus);
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, &ForwardWorker::start, Qt::QueuedConnection);
}

ForwardStatus Forwarder::status() const
{
    QMutexLocker lock(&m_statusMutex);
    return m_status;
}

void Forwarder::forwardNow()
{
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, &ForwardWorker::forwardNow, Qt::QueuedConnection);
}

void Forwarder::takeStatus(const ForwardStatus& status)
{
    {
        QMutexLocker lock(&m_statusMutex);
        m_status = status;
    }
    emit statusChanged(status);
}
