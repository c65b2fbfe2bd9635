#pragma once

#include "core/XmlItem.h"

#include <QString>

#include <memory>

// Holds one XML document read from a presentation file, in Windows-1252 or
// UTF-8. Loading replaces the document held only when the new one parses.
class XmlReader final
{
public:
    XmlReader();
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // Throws CorvanaError, naming the file and where parsing failed.
    void load(const QString& fileName);
    void loadFromData(const QByteArray& bytes, const QString& nameForMessages);

    XmlItem top() const;
    const QString& fileName() const { return m_fileName; }

private:
    std::unique_ptr<pugi::xml_document> m_document;
    QString m_fileName;
};
