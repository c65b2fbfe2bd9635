#pragma once

#include "mail/PhysicianRequest.h"

#include <QDateTime>
#include <QList>

// What the request dispatcher needs of the database: the physicians in order,
// each with his orders, and the marking of orders as sent. Called on the
// user-interface thread only.
class TDispatchSource
{
public:
    virtual ~TDispatchSource() = default;

    virtual int PhysicianCount() = 0;
    // Makes the physician at the index (from 0) current and returns him with
    // his orders as they are stored now.
    virtual TPhysicianRequest SelectPhysician(int index) = 0;
    // Sets Enviado to true and Fecha to the time given on these orders.
    virtual void MarkSent(const QList<qint64>& orderIds, const QDateTime& when) = 0;
};
