/*
 * Builds one physician's references mail and documents mail. If either exists, it opens a single
 * SMTP session and sends them in that order, asking the hooks before and after each mail. Missing
 * files, a refused address or a hook's stop go into the outcome. Any other send failure propagates
 * to the caller.
 */
#include "mail/UserRequestSender.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "mail/RequestMails.h"
#include "mail/SmtpClient.h"

TUserSendOutcome UserRequestSender::SendUserRequests(const PhysicianRequest& request,
                                                     const TMailConfig& config,
                                                     const QString& programFolder,
                                                     const Accepted& accepted,
                                                     const MayMail& mayMail)
{
    TUserSendOutcome outcome;
    outcome.missingDocuments = RequestMails::MissingDocuments(request, programFolder);
    const std::optional<TComposedMail> references =
        RequestMails::BuildReferencesMail(request, config);
    const std::optional<TComposedMail> documents =
        RequestMails::BuildDocumentsMail(request, config, programFolder);
    // Returning here, before the client is made, means no connection is opened when neither mail
    // exists; the missing-documents list is still filled.
    if (!references && !documents) {
        qCDebug(lcMail) << "Nothing pending for" << request.email;
        return outcome;
    }
    SmtpClient client(config.smtp);
    client.connectToHost();
    // The order is fixed: references first, then documents. A mail that was not built is skipped,
    // so only the other one is sent.
    for (const std::optional<TComposedMail>* mail : {&references, &documents}) {
        if (!*mail)
            continue;
        if (mayMail && !mayMail()) {
            outcome.stopped = true;
            break;
        }
        try {
            client.send((*mail)->message);
        } catch (const CorvanaError& error) {
            // Only a refused recipient is absorbed; any other failure rethrows, skipping the QUIT
            // below.
            if (!client.recipientRefused())
                throw;
            outcome.refusal = error.message();
            break;
        }
        if (accepted && !accepted((*mail)->orderIds)) {
            outcome.stopped = true;
            break;
        }
    }
    client.disconnectFromHost();
    return outcome;
}
