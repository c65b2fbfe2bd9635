/*
 * Wraps a pugixml node. Every index (childCount, child, indexOf) counts only element children, so
 * comments, text and other node kinds never shift an index. A default XmlItem holds pugixml's null
 * node, whose walks and names come back empty, so the methods answer with nothing instead of
 * failing. childCreate is the only method that changes the document.
 */
#include "core/XmlItem.h"

namespace {

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

// Only direct children of the given type are joined: for <a>x<b>y</b>z</a> the text is "xz", and
// the "y" inside <b> is left out.
QString collect(pugi::xml_node node, pugi::xml_node_type type)
{
    QString result;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == type)
            result += fromUtf8(child.value());
    }
    return result;
}

} // namespace

XmlItem::XmlItem(pugi::xml_node node)
    : m_node(node)
{}

QString XmlItem::name() const
{
    return fromUtf8(m_node.name());
}

int XmlItem::childCount() const
{
    int count = 0;
    for (pugi::xml_node child = m_node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            ++count;
    }
    return count;
}

XmlItem XmlItem::child(int index) const
{
    int i = 0;
    for (pugi::xml_node child = m_node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // i counts elements only: in <r><!--c--><a/><b/></r>, index 1 is <b/>.
        if (i++ == index)
            return XmlItem(child);
    }
    // A negative index or one past the last element gives a null item.
    return {};
}

int XmlItem::indexOf(const QString& name) const
{
    int i = 0;
    for (pugi::xml_node child = m_node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (fromUtf8(child.name()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
        ++i;
    }
    return -1;
}

XmlItem XmlItem::childNamed(const QString& name) const
{
    const int index = indexOf(name);
    return index < 0 ? XmlItem() : child(index);
}

XmlItem XmlItem::childCreate(const QString& name)
{
    XmlItem found = childNamed(name);
    // The child is created only when none matches and this item is not null, since a null node has
    // nowhere to append.
    if (!found.isNull() || isNull())
        return found;
    // The new element goes at the end of the children, in the reader's own document, so later
    // childCount and indexOf calls see it.
    return XmlItem(m_node.append_child(name.toUtf8().constData()));
}

XmlAttributes XmlItem::attributes() const
{
    XmlAttributes result;
    for (pugi::xml_attribute attr = m_node.first_attribute(); attr; attr = attr.next_attribute())
        result.append(fromUtf8(attr.name()), fromUtf8(attr.value()).trimmed());
    return result;
}

QString XmlItem::text() const
{
    return collect(m_node, pugi::node_pcdata);
}

QString XmlItem::cdata() const
{
    return collect(m_node, pugi::node_cdata);
}
