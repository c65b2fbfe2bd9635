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
