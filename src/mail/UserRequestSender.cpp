#include "mail/UserRequestSender.h"

#include "core/Logging.h"
#include "mail/RequestMails.h"
#include "mail/SmtpClient.h"

void TUserRequestSender::SendUserRequests(const TPhysicianRequest& request,
                                          const TMailConfig& config, const QString& programFolder,
                                          const Accepted& accepted)
{
    const std::optional<TComposedMail> references =
        TRequestMails::BuildReferencesMail(request, config);
    const std::optional<TComposedMail> documents =
        TRequestMails::BuildDocumentsMail(request, config, programFolder);
    if (!references && !documents) {
        qCDebug(lcMail) << "Nothing pending for" << request.email;
        return;
    }
    SmtpClient client(config.smtp);
    client.connectToHost();
    for (const std::optional<TComposedMail>* mail : {&references, &documents}) {
        if (!*mail)
            continue;
        client.send((*mail)->message);
        if (accepted)
            accepted((*mail)->orderIds);
    }
    client.disconnectFromHost();
}
