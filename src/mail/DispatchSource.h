#pragma once

#include "mail/PhysicianRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the request dispatcher needs of the database: the physicians in order,
// each with his orders, and the marking of orders as sent. Called on the
// thread that owns the dispatcher only.
class DispatchSource
{
public:
    virtual ~DispatchSource() = default;

    virtual int PhysicianCount() = 0;
    // Makes the physician at the index (from 0) current, claims him against
    // other dispatchers and returns him with his orders as they are stored
    // now. Nothing when another dispatcher holds him with orders pending: he
    // is left to it.
    virtual std::optional<PhysicianRequest> SelectPhysician(int index) = 0;
    // The e-mail address of the physician at the index, to name one left to
    // another dispatcher.
    virtual QString PhysicianEmail(int /*index*/) { return {}; }
    // Before each of his mails: whether the physician selected last is still
    // ours to mail (the claim renewed). False leaves him to whoever holds him.
    virtual bool ConfirmClaim() { return true; }
    // Sets Enviado to true and Fecha to the time given on these orders of the
    // physician selected last, all still pending; throws CorvanaError when he
    // is no longer ours or any of them could not be marked.
    virtual void MarkSent(const QList<qint64>& orderIds, const QDateTime& when) = 0;
    // Ends the claim of the physician selected last.
    virtual void ReleasePhysician() {}
};
