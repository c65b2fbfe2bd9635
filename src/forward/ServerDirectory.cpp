#include "forward/ServerDirectory.h"

#include "forward/ServerDirectoryWorker.h"

#include <QThread>

ServerDirectory::ServerDirectory(ServerSettings server, QObject* parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_latest(std::make_shared<std::atomic<quint64>>(0))
{
    qRegisterMetaType<ServerPhysician>();
    qRegisterMetaType<QList<ServerPhysician>>();
    qRegisterMetaType<ServerPick>();
    m_thread->setObjectName(QStringLiteral("server-directory"));
    m_worker = new ServerDirectoryWorker(std::move(server), m_latest);
    m_worker->moveToThread(m_thread);
    connect(m_worker, &ServerDirectoryWorker::found, this, &ServerDirectory::found);
    connect(m_worker, &ServerDirectoryWorker::searchFailed, this, &ServerDirectory::searchFailed);
    connect(m_worker, &ServerDirectoryWorker::picked, this, &ServerDirectory::picked);
    connect(m_worker, &ServerDirectoryWorker::readFailed, this, &ServerDirectory::readFailed);
    // The thread outlives this object while a call to the server finishes,
    // then ends and frees itself.
    connect(m_worker, &QObject::destroyed, m_thread, &QThread::quit, Qt::DirectConnection);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

ServerDirectory::~ServerDirectory()
{
    m_latest->store(0);
    m_worker->deleteLater();
}

bool ServerDirectory::searchable(const QString& text)
{
    return text.trimmed().size() >= kMinLength;
}

bool ServerDirectory::search(const QString& text)
{
    if (!searchable(text))
        return false;
    const quint64 ticket = ++*m_latest;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, text, ticket] { worker->search(text, ticket); },
        Qt::QueuedConnection);
    return true;
}

void ServerDirectory::read(int serverId)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, serverId] { worker->read(serverId); }, Qt::QueuedConnection);
}
