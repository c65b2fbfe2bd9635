#include "movie/WebEngineProxyTrap.h"

#include "core/Logging.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

namespace {

constexpr char Socks5 = 5;
constexpr int RequestHead = 4; // version, command, reserved, address type
// Refused: "connection not allowed by ruleset", no bound address.
const char Refusal[] = {Socks5, 2, 0, 1, 0, 0, 0, 0, 0, 0};

} // namespace

WebEngineProxyTrap::WebEngineProxyTrap(QObject* parent)
    : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, &WebEngineProxyTrap::refuse);
    if (!listen(QHostAddress::LocalHost))
        qCWarning(lcMovie) << "The web engine's proxy trap cannot listen:" << errorString();
}

QByteArray WebEngineProxyTrap::engineFlags() const
{
    if (!isListening())
        return {};
    // Loopback too goes through the proxy: "<-loopback>" removes its exemption.
    return "--proxy-server=socks5://127.0.0.1:" + QByteArray::number(serverPort()) +
           " --proxy-bypass-list=<-loopback>";
}

QString WebEngineProxyTrap::targetOf(const QByteArray& request)
{
    if (request.size() < RequestHead + 1)
        return {};
    if (request.at(0) != Socks5)
        return QStringLiteral("?");
    const auto byte = [&request](qsizetype i) {
        return quint8(request.at(i));
    };
    qsizetype portAt = 0;
    QString host;
    switch (byte(3)) {
    case 1: // IPv4
        portAt = RequestHead + 4;
        if (request.size() >= portAt)
            host = QHostAddress(quint32(byte(4)) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7))
                       .toString();
        break;
    case 3: // a name, its length first
        portAt = RequestHead + 1 + byte(4);
        host = QString::fromLatin1(request.mid(RequestHead + 1, byte(4)));
        break;
    case 4: // IPv6
        portAt = RequestHead + 16;
        if (request.size() >= portAt)
            host = QLatin1Char('[') +
                   QHostAddress(reinterpret_cast<const quint8*>(request.constData() + RequestHead))
                       .toString() +
                   QLatin1Char(']');
        break;
    default:
        return QStringLiteral("?");
    }
    if (request.size() < portAt + 2)
        return {};
    return host + QLatin1Char(':') + QString::number(byte(portAt) << 8 | byte(portAt + 1));
}

void WebEngineProxyTrap::refuse()
{
    while (QTcpSocket* socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The greeting (version, methods) first, then the request.
        auto greeted = std::make_shared<bool>(false);
        auto data = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [socket, greeted, data] {
            data->append(socket->readAll());
            if (!*greeted) {
                if (data->size() < 2 || data->size() < 2 + quint8(data->at(1)))
                    return;
                if (data->at(0) != Socks5) {
                    qCWarning(lcMovie) << "Blocked a movie's connection request of unknown form";
                    socket->disconnectFromHost();
                    return;
                }
                data->remove(0, 2 + quint8(data->at(1)));
                *greeted = true;
                socket->write(QByteArray("\x05\x00", 2)); // no authentication
            }
            const QString target = targetOf(*data);
            if (target.isEmpty())
                return;
            qCWarning(lcMovie).noquote() << "Blocked a movie's connection request for" << target;
            socket->write(Refusal, sizeof Refusal);
            socket->disconnectFromHost();
        });
    }
}
