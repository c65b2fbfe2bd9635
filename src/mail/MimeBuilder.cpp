/*
 * Turns a MailMessage into the bytes of an internet message. build writes the headers in a fixed
 * order and skips those whose values clean to nothing. It then writes either a single
 * quoted-printable text body, or a multipart/mixed body whose first part is that text and whose
 * later parts are the attachments in base64. The helpers here filter and fold address lists,
 * choose the parameter form for file names, and invent a Message-ID and a boundary from a fresh
 * UUID when Options leaves them empty. MimeEncoding does all the character-level encoding.
 */
#include "mail/MimeBuilder.h"

#include "core/CorvanaError.h"
#include "core/PathResolver.h"
#include "mail/MimeEncoding.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace {

QByteArray uniqueToken()
{
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

QString domainOf(const QString& address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    const QString domain = at >= 0 ? MimeEncoding::cleanAddress(address.mid(at + 1)) : QString();
    // An address with no domain, or with a non-ASCII domain, still gets a syntactically valid
    // Message-ID.
    return domain.isEmpty() || !MimeEncoding::isPrintableAscii(domain)
               ? QStringLiteral("corvana.invalid")
               : domain;
}

void appendHeader(QByteArray& out, const char* name, const QByteArray& value)
{
    out.append(name);
    out.append(": ");
    out.append(value);
    out.append("\r\n");
}

QList<MailAddress> withAddress(const QList<MailAddress>& list)
{
    QList<MailAddress> out;
    for (const MailAddress& entry : list) {
        // Entries whose address cleans to nothing are dropped, so a list holding only blanks
        // leaves its header out.
        if (!MimeEncoding::cleanAddress(entry.address).isEmpty())
            out.append(entry);
    }
    return out;
}

// An address list, folded after each comma.
QByteArray addressList(const QList<MailAddress>& list)
{
    QByteArray out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            out.append(",\r\n ");
        out.append(MimeEncoding::mailbox(list.at(i)));
    }
    return out;
}

// A parameter value: a quoted string when ASCII, else RFC 2231 (filename*) or
// RFC 2047 (name) as mail readers expect them.
QByteArray quotedParameter(const QString& value)
{
    QByteArray out = "\"";
    for (const QChar c : MimeEncoding::singleLine(value)) {
        if (c == u'"' || c == u'\\')
            out.append('\\');
        // Narrowing to char is only reached for printable ASCII names, since both callers test
        // that first.
        out.append(static_cast<char>(c.unicode()));
    }
    return out + '"';
}

QByteArray nameParameter(const QString& fileName)
{
    if (MimeEncoding::isPrintableAscii(fileName))
        return "name=" + quotedParameter(fileName);
    // The folds that headerText puts between encoded words are turned back into spaces, because
    // the quoted value must stay on one line.
    return "name=\"" + MimeEncoding::headerText(fileName).replace("\r\n ", " ") + '"';
}

QByteArray filenameParameter(const QString& fileName)
{
    if (MimeEncoding::isPrintableAscii(fileName))
        return "filename=" + quotedParameter(fileName);
    // This is the RFC 2231 form: UTF-8 bytes percent-encoded, with unreserved characters kept. For
    // example, "ñ.pdf" becomes "filename*=UTF-8''%C3%B1.pdf".
    return "filename*=UTF-8''" + fileName.toUtf8().toPercentEncoding();
}

QByteArray attachmentPart(const MailAttachment& attachment)
{
    const QString& fileName = attachment.fileName;
    QByteArray part;
    appendHeader(part, "Content-Type",
                 MimeBuilder::contentType(fileName).toLatin1() + "; " + nameParameter(fileName));
    appendHeader(part, "Content-Transfer-Encoding", "base64");
    appendHeader(part, "Content-Disposition", "attachment; " + filenameParameter(fileName));
    // This blank line separates the part's headers from its content, and the base64 lines end in
    // CRLF.
    part.append("\r\n");
    part.append(MimeEncoding::base64Lines(attachment.data));
    return part;
}

} // namespace

MailAttachment MimeBuilder::attachmentFromFile(const QString& path)
{
    // The path is resolved before it is opened. The error quotes the name as given, but the
    // attachment is named after the resolved file.
    QFile file(PathResolver::resolve(path));
    if (!file.open(QIODevice::ReadOnly)) {
        throw CorvanaError(QStringLiteral("No se puede leer el archivo adjunto \"%1\": %2")
                               .arg(path, file.errorString()));
    }
    return {QFileInfo(file.fileName()).fileName(), file.readAll()};
}

QStringList MimeBuilder::bodyLines(const QStringList& lines)
{
    // The CRLF alternative comes first, so "a\r\nb" splits once into "a" and "b" and does not
    // leave an empty line between them.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList out;
    for (const QString& line : lines)
        out.append(line.split(lineBreak));
    return out;
}

QByteArray MimeBuilder::dateHeader(const QDateTime& date)
{
    const QDateTime local = date.toLocalTime();
    // The offset is in minutes. For example, UTC-3:30 gives -210, which is written as "-0330", and
    // UTC+1 gives "+0100".
    const int offset = local.offsetFromUtc() / 60;
    const int magnitude = offset < 0 ? -offset : offset;
    // The C locale keeps day and month names in English, whatever the system language.
    return QLocale::c().toString(local, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1() +
           (offset < 0 ? '-' : '+') + QByteArray::number(magnitude / 60).rightJustified(2, '0') +
           QByteArray::number(magnitude % 60).rightJustified(2, '0');
}

QString MimeBuilder::contentType(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

QByteArray MimeBuilder::unsubscribeLink(const QString& address)
{
    // Whatever a URL cannot carry as it stands is percent-encoded, "@" kept.
    return "<mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject=Baja>";
}

QByteArray MimeBuilder::build(const MailMessage& message, const Options& options)
{
    QByteArray out;
    appendHeader(out, "Date",
                 dateHeader(options.date.isValid() ? options.date : QDateTime::currentDateTime()));
    appendHeader(out, "From", MimeEncoding::mailbox(message.from));
    if (!MimeEncoding::cleanAddress(message.sender.address).isEmpty())
        appendHeader(out, "Sender", MimeEncoding::mailbox(message.sender));
    if (!MimeEncoding::cleanAddress(message.replyTo).isEmpty())
        appendHeader(out, "Reply-To", MimeEncoding::cleanAddress(message.replyTo).toUtf8());
    const QList<MailAddress> to = withAddress(message.to);
    if (!to.isEmpty())
        appendHeader(out, "To", addressList(to));
    const QList<MailAddress> cc = withAddress(message.cc);
    if (!cc.isEmpty())
        appendHeader(out, "Cc", addressList(cc));
    // The 9 is the length of "Subject: ", so the first encoded word or fold fits beside the header
    // name.
    appendHeader(out, "Subject", MimeEncoding::headerText(message.subject, 9));
    const QByteArray messageId =
        options.messageId.isEmpty()
            ? uniqueToken() + '@' + domainOf(message.from.address).toLatin1()
            : MimeEncoding::cleanAddress(options.messageId).toUtf8();
    appendHeader(out, "Message-ID", '<' + messageId + '>');
    appendHeader(out, "X-Priority", QByteArray::number(static_cast<int>(message.priority)));
    if (!options.mailAgent.trimmed().isEmpty())
        appendHeader(out, "X-Mailer", MimeEncoding::headerText(options.mailAgent.trimmed(), 10));
    const QString unsubscribe = MimeEncoding::cleanAddress(message.unsubscribeAddress);
    if (!unsubscribe.isEmpty())
        appendHeader(out, "List-Unsubscribe", unsubscribeLink(unsubscribe));
    appendHeader(out, "MIME-Version", "1.0");

    const QByteArray body = MimeEncoding::quotedPrintable(
        bodyLines(message.body).join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    const QByteArray textHeaders = "Content-Type: text/plain; charset=UTF-8\r\n"
                                   "Content-Transfer-Encoding: quoted-printable\r\n";
    if (message.attachments.isEmpty()) {
        out.append(textHeaders);
        out.append("\r\n");
        out.append(body);
        return out;
    }

    const QByteArray boundary =
        options.boundary.isEmpty() ? "=_corvana_" + uniqueToken() : options.boundary.toLatin1();
    appendHeader(out, "Content-Type", "multipart/mixed;\r\n boundary=\"" + boundary + '"');
    out.append("\r\nThis is a multi-part message in MIME format.\r\n");
    // The CRLF before each delimiter belongs to the delimiter, so the body's own final CRLF is
    // kept as part of the text.
    out.append("\r\n--" + boundary + "\r\n");
    out.append(textHeaders);
    out.append("\r\n");
    out.append(body);
    for (const MailAttachment& attachment : message.attachments) {
        out.append("\r\n--" + boundary + "\r\n");
        out.append(attachmentPart(attachment));
    }
    // The closing delimiter ends in "--" and marks the last part.
    out.append("\r\n--" + boundary + "--\r\n");
    return out;
}
