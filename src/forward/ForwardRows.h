#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// A physician of the kiosk still to be forwarded, with what the server keeps
// of him.
struct PendingUser
{
    qint64 localId = 0;
    QString idGlobal;
    QVariant nombre, apellido1, apellido2, email, especialidad, nEspecialidad, provincia,
        nProvincia;
    QVariant firma;
    // As stored locally (the ledger keeps it so), and as a UTC moment or null.
    QVariant registeredRaw;
    QVariant registered;
};

// Which server physician a forwarded kiosk physician became, and the
// registration that was forwarded.
struct ForwardedUser
{
    qint64 localId = 0;
    QVariant registeredRaw;
    qint64 serverId = 0;
};

struct PendingOrder
{
    qint64 localId = 0;
    QString idGlobal;
    qint64 serverUserId = 0;
    QVariant pedido;
    QVariant enviado; // bool or null
    QVariant fecha;   // UTC moment or null
};
