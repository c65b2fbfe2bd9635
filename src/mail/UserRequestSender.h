#pragma once

#include "mail/MailConfig.h"
#include "mail/PhysicianRequest.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What became of one physician's mails besides those accepted.
struct TUserSendOutcome
{
    QStringList missingDocuments; // files not found: their orders stay pending
    QString refusal;              // the server refused an address: the rest of his mails wait
    bool stopped = false;         // a hook ended his mails: the rest wait
};

// Sends the pending mails of one physician over one SMTP connection: his
// references mail first, then his documents mail. Blocking; safe to run off
// the user-interface thread as it touches no database.
class UserRequestSender final
{
public:
    // Called after each mail the server accepted, with the orders it
    // carried: whether they were recorded as sent.
    using Accepted = std::function<bool(const QList<qint64>& orderIds)>;
    // Called before each mail: whether it may still go.
    using MayMail = std::function<bool()>;

    // A physician with nothing pending costs no connection. A refused address
    // ends his session and is told in the outcome, and so does a false from
    // a hook. Throws CorvanaError when connecting, logging in or sending fails
    // otherwise; orders of a mail that was accepted before the failure have
    // been reported already.
    static TUserSendOutcome SendUserRequests(const PhysicianRequest& request,
                                             const TMailConfig& config,
                                             const QString& programFolder, const Accepted& accepted,
                                             const MayMail& mayMail = {});
};
