#pragma once

#include "mail/MailConfig.h"
#include "mail/PhysicianRequest.h"

#include <QList>
#include <functional>

// Sends the pending mails of one physician over one SMTP connection: his
// references mail first, then his documents mail. Blocking; safe to run off
// the user-interface thread as it touches no database.
class TUserRequestSender final
{
public:
    // Called after each mail the server accepted, with the orders it carried.
    using Accepted = std::function<void(const QList<qint64>& orderIds)>;

    // A physician with nothing pending costs no connection. Throws
    // CorvanaError when connecting, logging in or sending fails; orders of a
    // mail that was accepted before the failure have been reported already.
    static void SendUserRequests(const TPhysicianRequest& request, const TMailConfig& config,
                                 const QString& programFolder, const Accepted& accepted);
};
