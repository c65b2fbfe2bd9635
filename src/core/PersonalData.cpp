#include "core/PersonalData.h"

#include <QRegularExpression>

QString PersonalData::forLog(const QString& text, const QLoggingCategory& category)
{
    if (category.isDebugEnabled())
        return text;
    static const QRegularExpression address(QStringLiteral(R"([^\s<>"'(),;:@]+@[^\s<>"'(),;:@]+)"));
    QString hidden = text;
    hidden.replace(address, QStringLiteral("(address)"));
    return hidden;
}

QString PersonalData::maskedAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    const qsizetype at = trimmed.lastIndexOf(QLatin1Char('@'));
    const QString first = trimmed.left(1);
    return first + QStringLiteral("…") + (at > 0 ? trimmed.mid(at) : QString());
}
