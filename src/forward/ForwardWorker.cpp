#include "forward/ForwardWorker.h"

#include "data/Database.h"

ForwardWorker::ForwardWorker(QString localConnectionString, ServerSettings server)
    : m_localConnectionString(std::move(localConnectionString))
    , m_server(std::move(server))
{}

ForwardWorker::~ForwardWorker() = default;

void ForwardWorker::start()
{
    m_timer = new QTimer(this);
    m_timer->setInterval(
        std::chrono::seconds(m_server.intervalSeconds > 0 ? m_server.intervalSeconds : 30));
    connect(m_timer, &QTimer::timeout, this, &ForwardWorker::forwardNow);
    m_timer->start();
    forwardNow();
}

void ForwardWorker::forwardNow()
{
    report();
}

void ForwardWorker::stop()
{
    if (m_timer)
        m_timer->stop();
}

void ForwardWorker::report()
{
    emit statusChanged(m_status);
}
