#pragma once

#include <QTcpServer>

// The web engine's only proxy, on loopback: what the request filter never sees
// (WebRTC's TCP to a TURN server or a peer) is sent here by the engine,
// refused, and logged once with its target. It speaks just enough SOCKS 5 to
// learn the target.
class WebEngineProxyTrap final : public QTcpServer
{
    Q_OBJECT

public:
    explicit WebEngineProxyTrap(QObject* parent);

    // The engine's switches that send every connection here; empty when the
    // trap could not listen.
    QByteArray engineFlags() const;

    // The target of a SOCKS 5 connection request ("host:port"); empty while
    // request holds too few bytes, "?" when it is no such request.
    static QString targetOf(const QByteArray& request);

private:
    void refuse();
};
