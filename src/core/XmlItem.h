#pragma once

#include "core/XmlAttributes.h"

#include <QString>

#include <pugixml.hpp>

// One element of a document held by XmlReader. A light handle: it stays valid
// while the reader keeps the same document.
class XmlItem final
{
public:
    XmlItem() = default;
    explicit XmlItem(pugi::xml_node node);

    bool isNull() const { return !m_node; }
    QString name() const;

    int childCount() const;
    XmlItem child(int index) const;
    // Index of the first child element with this name, ignoring case; -1 if none.
    int indexOf(const QString& name) const;
    XmlItem childNamed(const QString& name) const;
    // Like childNamed, but appends an empty child when there is none.
    XmlItem childCreate(const QString& name);

    XmlAttributes attributes() const;
    QString text() const;
    QString cdata() const;

private:
    pugi::xml_node m_node;
};
