#pragma once

#include "mail/PhysicianRequest.h"

#include <QDateTime>
#include <QList>

#include <optional>

// What the request dispatcher needs of the database: the physicians in order,
// each with his orders, and the marking of orders as sent. Called on the
// thread that owns the dispatcher only.
class TDispatchSource
{
public:
    virtual ~TDispatchSource() = default;

    virtual int PhysicianCount() = 0;
    // Makes the physician at the index (from 0) current, claims him against
    // other dispatchers and returns him with his orders as they are stored
    // now. Nothing when another dispatcher holds him: he is left to it.
    virtual std::optional<TPhysicianRequest> SelectPhysician(int index) = 0;
    // Sets Enviado to true and Fecha to the time given on those of these
    // orders that are still pending.
    virtual void MarkSent(const QList<qint64>& orderIds, const QDateTime& when) = 0;
    // Ends the claim of the physician selected last.
    virtual void ReleasePhysician() {}
};
