#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// An element's attribute list: name=value lines in document order, with
// lookup by name ignoring case (the first occurrence wins).
class XmlAttributes final
{
public:
    XmlAttributes() = default;

    void append(const QString& name, const QString& value);
    int count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    bool contains(const QString& name) const;
    QString value(const QString& name) const;
    QStringList lines() const;

private:
    QList<QPair<QString, QString>> m_items;
};
