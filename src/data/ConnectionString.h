#pragma once

#include <QList>
#include <QPair>
#include <QString>

// A connection string of "name=value;" parts. Names match without regard to
// case and the first of duplicate names counts. A value may be enclosed in
// double or single quotes to hold a ';'.
class ConnectionString final
{
public:
    ConnectionString() = default;
    explicit ConnectionString(const QString& text);

    bool contains(const QString& name) const;
    QString value(const QString& name) const;
    const QList<QPair<QString, QString>>& parts() const { return m_parts; }

private:
    QList<QPair<QString, QString>> m_parts;
};
