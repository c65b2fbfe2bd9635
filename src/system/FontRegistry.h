#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Fonts made usable by name for this run of the program only. A file that is
// missing or that cannot be loaded as a font is skipped.
class FontRegistry final
{
public:
    FontRegistry() = default;
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;
    // Removes every font still added.
    ~FontRegistry();

    // True when the file was added (or already was).
    bool addFont(const QString& fileName);
    // True when the file had been added and is now removed.
    bool removeFont(const QString& fileName);
    void removeAll();

    // The families the file brought, empty when it is not added.
    QStringList families(const QString& fileName) const;
    bool contains(const QString& fileName) const;

private:
    static QString key(const QString& fileName);

    QHash<QString, int> m_ids;
};
