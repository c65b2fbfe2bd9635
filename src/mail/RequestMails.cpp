/*
 * Composes the two mails for one physician from his pending orders: orders whose text holds two
 * asterisks are documents, the rest are references. Orders already sent are skipped. Each built
 * mail carries the ids of exactly the orders it lists, so the caller can mark them sent once it is
 * accepted. Document files are found under the program folder and opened through MovieFileRule.
 * MissingDocuments and BuildDocumentsMail both go through ReadDocument, so a file counted missing
 * is the same one left out of the mail.
 */
#include "mail/RequestMails.h"

#include "core/GlimUtils.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "system/MovieFileRule.h"

#include <QFileInfo>

bool RequestMails::IsDocument(const QString& pedido)
{
    return pedido.contains(QLatin1String("**"));
}

QString RequestMails::DocumentFile(const QString& pedido, const QString& programFolder)
{
    // The choice rests on UpperCaseAZ of the order text containing FICHA; every other document
    // order gets the other PDF.
    const bool dataSheet = UpperCaseAZ(pedido).contains(QLatin1String("FICHA"));
    return programFolder + (dataSheet ? QStringLiteral("DAT\\fichaVerolax.PDF")
                                      : QStringLiteral("DAT\\monoVerolax.pdf"));
}

std::optional<TComposedMail> RequestMails::BuildReferencesMail(const PhysicianRequest& request,
                                                               const TMailConfig& config)
{
    const QString fullName = request.fullName();
    TComposedMail mail;
    // The body opens with an empty line, then the request sentence and another empty line.
    QStringList body{
        QString(),
        QStringLiteral(
            "Solicito recibir la siguientes referencias bibliográficas a texto completo: "),
        QString()};
    for (const TPendingOrder& order : request.orders) {
        if (order.enviado || IsDocument(order.pedido))
            continue;
        // Each reference gets a line of its own followed by an empty one, and its id joins the
        // mail's list.
        body << QStringLiteral("- ") + TrimControls(order.pedido) << QString();
        mail.orderIds.append(order.id);
    }
    // With no pending reference there is no mail, so nothing is sent or marked.
    if (mail.orderIds.isEmpty())
        return std::nullopt;
    // The name goes on a line of its own after an empty one.
    body << QStringLiteral("Reciban un cordial saludo,") << QString() << fullName
         << request.especialidad;

    MailMessage& m = mail.message;
    // The physician is sender and reply address, while From pairs his name with the configured
    // host address.
    m.sender = {fullName, request.email};
    m.from = {fullName, config.hostEMail};
    m.replyTo = request.email;
    m.priority = MailPriority::Normal;
    // Both configured information recipients go in To, the representative in Cc.
    m.to = {{config.infoNombre, config.infoEMail}, {config.ccNombre, config.ccEMail}};
    m.cc = {{config.delegadoNombre, config.delegadoEMail}};
    m.subject = config.asunto;
    m.body = body;
    return mail;
}

std::optional<MailAttachment> RequestMails::ReadDocument(const QString& file,
                                                         const QString& programFolder)
{
    // What is attached is what the checked descriptor holds: a PDF of the
    // presentation, never a link to CONF.INI or to the database.
    const MovieFileRule rule(programFolder);
    const QString named = PathResolver::resolve(file);
    const MovieFileRule::Opened opened = rule.open(named, MovieFileRule::Use::Attachment);
    if (!opened.file) {
        // A refusal is logged only for a file that exists, so a plainly missing file returns none
        // silently here; MissingDocuments logs it.
        if (PathResolver::fileExists(file))
            qCWarning(lcMail).noquote()
                << "Refused to attach" << file << "(" + opened.refusal + ")";
        return std::nullopt;
    }
    // The attachment takes the resolved path's file name and the file's whole content.
    return MailAttachment{QFileInfo(named).fileName(), opened.file->readAll()};
}

QStringList RequestMails::MissingDocuments(const PhysicianRequest& request,
                                           const QString& programFolder)
{
    QStringList missing;
    for (const TPendingOrder& order : request.orders) {
        if (order.enviado || !IsDocument(order.pedido))
            continue;
        const QString file = DocumentFile(order.pedido, programFolder);
        const QString named = file.mid(programFolder.size());
        // A name already listed is not tried again, so each missing file appears once even when
        // several orders need it.
        if (!missing.contains(named) && !ReadDocument(file, programFolder)) {
            qCWarning(lcMail) << "Document not found, its orders stay pending:" << file;
            missing.append(named);
        }
    }
    return missing;
}

QString RequestMails::PrivacyAddress(const TMailConfig& config)
{
    // An empty privacy address falls back to the representative's.
    return config.privacy.privacidadEMail.isEmpty() ? config.delegadoEMail
                                                    : config.privacy.privacidadEMail;
}

QStringList RequestMails::PrivacyFooter(const TMailConfig& config)
{
    // An empty holder is replaced by a generic description of the sending laboratory.
    const QString holder = config.privacy.responsable.isEmpty()
                               ? QStringLiteral("el laboratorio que le envía este correo")
                               : config.privacy.responsable;
    return {QString(), QStringLiteral("--"), QStringLiteral("Protección de datos"),
            // A name such as "Laboratorios Aldana, S.A." ends the sentence itself.
            QStringLiteral("Responsable del tratamiento: %1").arg(holder) +
                (holder.endsWith(u'.') ? QString() : QStringLiteral(".")),
            QStringLiteral("Finalidad: enviarle la documentación que ha solicitado y, si lo ha "
                           "aceptado, información promocional sobre nuestros productos."),
            QStringLiteral("Conservación: %1 días desde su último registro; después se suprimen.")
                .arg(config.privacy.conservacionDias),
            QStringLiteral("Sus derechos: puede acceder a sus datos, rectificarlos, suprimirlos, "
                           "oponerse a su tratamiento y retirar su consentimiento escribiendo a "
                           "%1.")
                .arg(PrivacyAddress(config))};
}

std::optional<TComposedMail> RequestMails::BuildDocumentsMail(const PhysicianRequest& request,
                                                              const TMailConfig& config,
                                                              const QString& programFolder)
{
    const QString fullName = request.fullName();
    TComposedMail mail;
    QStringList body{QString(), QStringLiteral("Adjunto información adicional sobre Verolax: "),
                     QString()};
    QList<MailAttachment> attachments;
    for (const TPendingOrder& order : request.orders) {
        if (order.enviado || !IsDocument(order.pedido))
            continue;
        const std::optional<MailAttachment> attachment =
            ReadDocument(DocumentFile(order.pedido, programFolder), programFolder);
        // An unreadable document is left out of the body, the attachments and orderIds, so its
        // order stays pending.
        if (!attachment)
            continue;
        body << QStringLiteral("- ") + TrimControls(order.pedido) << QString();
        attachments.append(*attachment);
        mail.orderIds.append(order.id);
    }
    if (mail.orderIds.isEmpty())
        return std::nullopt;
    body << QStringLiteral("Reciba un cordial saludo,") << QString() << config.delegadoNombre;
    body << PrivacyFooter(config);

    MailMessage& m = mail.message;
    // The sender name is the representative's when one is configured, else the configured default,
    // always with the representative's address.
    m.sender = {config.hasDelegadoNombre ? config.delegadoNombre : TMailConfig::DefaultAddress,
                config.delegadoEMail};
    m.from = {fullName, config.hostEMail};
    m.replyTo = request.email;
    m.priority = MailPriority::Normal;
    // The physician receives this mail himself; the representative gets a copy.
    m.to = {{fullName, request.email}};
    m.cc = {{config.delegadoNombre, config.delegadoEMail}};
    m.subject = config.asunto;
    m.body = body;
    m.attachments = attachments;
    // The unsubscribe address is the same one the footer gives for exercising rights.
    m.unsubscribeAddress = PrivacyAddress(config);
    return mail;
}
