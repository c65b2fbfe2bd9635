#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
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

// The kiosk physician a forwarded row belongs to. The server finds him as
// it finds a forwarded physician (by e-mail, else by identity), and refuses
// the row when a tombstone covers this registration of his.
struct RowOwner
{
    qint64 localId = 0;
    QString idGlobal;
    QVariant email;
    QVariant registered; // UTC moment or null
};

struct PendingOrder
{
    qint64 localId = 0;
    QString idGlobal;
    RowOwner owner;
    QVariant pedido;
    QVariant enviado; // bool or null
    QVariant fecha;   // UTC moment or null
};

// A consent record of the kiosk, as stored there; baja is the withdrawal's
// moment (text) or null.
struct PendingConsent
{
    qint64 localId = 0;
    QString idGlobal;
    RowOwner owner;
    QVariant version, huella, momento, kiosco, comunicaciones, baja;
};

// The kiosk physicians (local ids) whose rows the server did not take: he
// was forgotten there, or it no longer holds him (deleted since he was
// forwarded) and he must be forwarded again first.
struct ServerRefusals
{
    QSet<qint64> forgotten;
    QSet<qint64> gone;

    bool isEmpty() const { return forgotten.isEmpty() && gone.isEmpty(); }
};
