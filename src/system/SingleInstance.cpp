#include "system/SingleInstance.h"

#include "core/Logging.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
constexpr int kConnectMs = 2000;

QString userName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
#ifdef Q_OS_UNIX
    user += QLatin1Char('-') + QString::number(getuid());
#endif
    return user;
}

// The user's runtime folder (XDG_RUNTIME_DIR): his alone, unlike the shared
// temporary folder, where another user could take or block the names first.
QString runtimePath(const QString& name)
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') +
           name;
}

} // namespace

SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent)
    , m_key(std::move(key))
{}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultKey()
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Socket names are short on some systems: hash what tells copies apart.
    const QByteArray id = (program.toLower() + QLatin1Char('|') + userName()).toUtf8();
    return QStringLiteral("corvana-") +
           QString::fromLatin1(
               QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex().left(16));
}

bool SingleInstance::claim()
{
    if (m_primary)
        return true;
    m_lock = std::make_unique<QLockFile>(runtimePath(m_key + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        m_primary = true;
        acceptConnections();
        return true;
    }
    m_lock.reset();
    if (!notifyPrimary())
        qCWarning(lcSystem) << "the running copy did not answer";
    return false;
}

void SingleInstance::acceptConnections()
{
    QLocalServer::removeServer(runtimePath(m_key));
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(runtimePath(m_key))) {
        qCWarning(lcSystem) << "single instance server:" << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(kRaise.trimmed()))
                    emit activationRequested();
                socket->disconnectFromServer();
            });
        }
    });
}

// The first copy may still be starting: try for a short while.
bool SingleInstance::notifyPrimary() const
{
    const QDeadlineTimer deadline(kConnectMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(runtimePath(m_key));
        if (socket.waitForConnected(200)) {
            socket.write(kRaise);
            const bool written = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return written;
        }
        QThread::msleep(50);
    }
    return false;
}

void SingleInstance::bringToFront(QWidget* window)
{
    if (!window)
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    // A modal dialog open over the window stays in front of it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) {
        modal->raise();
        modal->activateWindow();
    }
}
