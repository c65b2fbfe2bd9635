/*
 * Hides e-mail addresses in text bound for the log. forLog replaces each one with "(address)",
 * while masked keeps the first letter of the local part and of the host, plus the last domain
 * suffix. Both return the text unchanged when debug is enabled for the category. A single pattern,
 * built once, finds the candidates: a run with one '@' and no blanks, quotes, brackets, commas,
 * semicolons, colons or further '@'.
 */
#include "core/PersonalData.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& addressPattern()
{
    static const QRegularExpression address(QStringLiteral(R"([^\s<>"'(),;:@]+@[^\s<>"'(),;:@]+)"));
    return address;
}

QString maskPart(const QString& part)
{
    // An empty part still gives "***": "@x" becomes "***@x***".
    return part.isEmpty() ? QStringLiteral("***") : part.left(1) + QStringLiteral("***");
}

} // namespace

QString PersonalData::forLog(const QString& text, const QLoggingCategory& category)
{
    if (category.isDebugEnabled())
        return text;
    QString hidden = text;
    hidden.replace(addressPattern(), QStringLiteral("(address)"));
    return hidden;
}

QString PersonalData::masked(const QString& text, const QLoggingCategory& category)
{
    if (category.isDebugEnabled())
        return text;
    QString result;
    qsizetype done = 0;
    for (const QRegularExpressionMatch& match : addressPattern().globalMatch(text)) {
        QString address = match.captured();
        // A full stop after an address ends the sentence, not the domain.
        qsizetype end = match.capturedEnd();
        while (address.endsWith(u'.')) {
            address.chop(1);
            --end;
        }
        // Text between matches is copied unchanged.
        result += text.mid(done, match.capturedStart() - done) + maskAddress(address);
        done = end;
    }
    return result + text.mid(done);
}

QString PersonalData::maskAddress(const QString& address)
{
    // Text without an '@' is treated as the local part only.
    const qsizetype at = address.lastIndexOf(u'@');
    const QString local = at < 0 ? address : address.left(at);
    const QString domain = at < 0 ? QString() : address.mid(at + 1);
    const qsizetype dot = domain.lastIndexOf(u'.');
    const QString host = dot < 0 ? domain : domain.left(dot);
    // top keeps its dot and only the last label goes into it: "mail.hospital.es" gives host
    // "mail.hospital", masked "m***", and top ".es".
    const QString top = dot < 0 ? QString() : domain.mid(dot);
    return maskPart(local) + u'@' + maskPart(host) + top;
}
