#include "core/MailtoLink.h"

#include <QRegularExpression>

bool MailtoLink::isAddress(const QString& address)
{
    // Plain ASCII mailboxes: no quoting, comments, lists or URL delimiters.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9_+'-]+(\\.[A-Za-z0-9_+'-]+)*"
                       "@[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,"
                       "61}[A-Za-z0-9])?)+$"));
    return address.size() <= 254 && pattern.match(address).hasMatch();
}

std::optional<QUrl> MailtoLink::fromArgument(const QString& argument)
{
    QString text = argument.trimmed();
    if (text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        text = text.mid(7);
    // One address and nothing else: no subject, body or any other field that
    // a movie could fill in for the visitor (a password read from a file).
    if (text.contains(QLatin1Char('?')))
        return std::nullopt;
    const QString address = QUrl::fromPercentEncoding(text.toUtf8());
    if (!isAddress(address))
        return std::nullopt;
    return QUrl(QStringLiteral("mailto:") + address, QUrl::StrictMode);
}
