#include "core/MailtoLink.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace {

constexpr qsizetype kLongestSubject = 200;

QString withoutControlCharacters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x20 && ch.unicode() != 0x7f)
            out.append(ch);
    }
    return out;
}

} // namespace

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
    const qsizetype question = text.indexOf(QLatin1Char('?'));
    const QString address =
        QUrl::fromPercentEncoding(text.left(question < 0 ? text.size() : question).toUtf8());
    if (!isAddress(address))
        return std::nullopt;
    QString subject;
    if (question >= 0) {
        const QUrlQuery query(text.mid(question + 1));
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (key.compare(QLatin1String("subject"), Qt::CaseInsensitive) == 0) {
                subject = withoutControlCharacters(value).left(kLongestSubject);
                break;
            }
        }
    }
    QString link = QStringLiteral("mailto:") + address;
    if (!subject.isEmpty())
        link += QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject));
    return QUrl(link, QUrl::StrictMode);
}
