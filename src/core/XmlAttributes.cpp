/*
 * Keeps attributes as ordered name/value pairs. contains and value scan them in order and compare
 * names ignoring case, so with duplicate names both see only the first.
 */
#include "core/XmlAttributes.h"

void XmlAttributes::append(const QString& name, const QString& value)
{
    m_items.append({name, value});
}

bool XmlAttributes::contains(const QString& name) const
{
    for (const auto& item : m_items) {
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString XmlAttributes::value(const QString& name) const
{
    for (const auto& item : m_items) {
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return item.second;
    }
    // A missing name gives an empty string; use contains to tell it apart from an attribute whose
    // value is empty.
    return {};
}

QStringList XmlAttributes::lines() const
{
    QStringList result;
    result.reserve(m_items.size());
    for (const auto& item : m_items)
        result.append(item.first + QLatin1Char('=') + item.second);
    return result;
}
