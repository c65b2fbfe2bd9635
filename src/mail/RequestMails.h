#pragma once

#include "mail/MailConfig.h"
#include "mail/MailMessage.h"
#include "mail/PhysicianRequest.h"

#include <QList>
#include <optional>

// A mail ready to send, with the orders it carries: they are marked sent once
// the server has accepted it.
struct TComposedMail
{
    MailMessage message;
    QList<qint64> orderIds;
};

// Composes the two mails of one physician from his orders.
class RequestMails final
{
public:
    // An order whose text holds "**" is a document, any other a reference.
    static bool IsDocument(const QString& pedido);
    // "DAT\fichaVerolax.PDF" for the data sheet, else "DAT\monoVerolax.pdf",
    // in the program's folder.
    static QString DocumentFile(const QString& pedido, const QString& programFolder);

    // The references mail to the medical information department; none when
    // no reference is pending.
    static std::optional<TComposedMail> BuildReferencesMail(const PhysicianRequest& request,
                                                            const TMailConfig& config);
    // The documents mail to the physician with the documents' PDF files; none
    // when no document is pending. A document whose file is missing is left
    // out, and stays pending.
    // The files, as named in the program's folder, of the pending documents
    // that cannot be found; each once.
    // A document to attach, read through MovieFileRule from the program's
    // folder; none when it is missing or refused (logged).
    static std::optional<MailAttachment> ReadDocument(const QString& file,
                                                      const QString& programFolder);
    static QStringList MissingDocuments(const PhysicianRequest& request,
                                        const QString& programFolder);
    // The documents mail's last lines: who holds the physician's data, why,
    // for how long and where he exercises his rights.
    static QStringList PrivacyFooter(const TMailConfig& config);
    // Where the physician exercises his rights and asks for no more mail:
    // [GENERAL] PrivacidadEMail, else the representative's address.
    static QString PrivacyAddress(const TMailConfig& config);
    static std::optional<TComposedMail> BuildDocumentsMail(const PhysicianRequest& request,
                                                           const TMailConfig& config,
                                                           const QString& programFolder);
};
