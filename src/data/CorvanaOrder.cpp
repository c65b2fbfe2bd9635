#include "data/CorvanaOrder.h"

#include "core/GlimUtils.h"
#include "core/PathResolver.h"
#include "core/TextCodec.h"

#include <QFile>
#include <QStringDecoder>

namespace {

const QString kGreyBand = QStringLiteral("<BODY bgcolor=\"#c0c0c0\"> ");

} // namespace

TCorvanaOrder::TCorvanaOrder(QObject* owner)
    : QObject(owner)
    , m_catalogo(std::make_unique<XmlReader>())
{}

TCorvanaOrder::~TCorvanaOrder() = default;

void TCorvanaOrder::AddReferences(const QString& text)
{
    if (text.isEmpty())
        return;
    // The words in one pass. The count of CountWords never sees the last
    // character, so one word more than it reports is taken; when there is
    // none it is the empty word, added as such.
    const QStringView comma = u",";
    const int wanted = CountWords(text, comma) + 1;
    QStringList added;
    added.reserve(wanted);
    for (const QStringView word : QStringView(text).split(u',', Qt::SkipEmptyParts)) {
        if (added.size() == wanted)
            break;
        added.append(word.trimmed().toString());
    }
    if (added.size() < wanted)
        added.append(QString());
    // The numbers chosen before win over equal ones, and the first of equal
    // new ones over the later: an equal one is not inserted.
    for (QString& number : added) {
        if (m_chosen.insert(std::move(number)).second)
            m_pedidoStale = true;
    }
}

const QStringList& TCorvanaOrder::pedido() const
{
    if (m_pedidoStale) {
        m_pedido = QStringList(m_chosen.cbegin(), m_chosen.cend());
        m_pedidoStale = false;
    }
    return m_pedido;
}

void TCorvanaOrder::ClearReferences()
{
    m_chosen.clear();
    m_pedido.clear();
    m_pedidoStale = false;
}

void TCorvanaOrder::LoadCatalogue(const QString& fileName)
{
    m_catalogo->load(fileName);
    QFile file(PathResolver::resolve(fileName));
    m_cdataNeedsUtf8 = file.open(QIODevice::ReadOnly) &&
                       TextCodec::detect(file.readAll()) == TextEncoding::Windows1252;
    ClearReferences();
}

XmlItem TCorvanaOrder::FindReference(const QString& elementName, const QString& number) const
{
    const XmlItem root = m_catalogo->top();
    if (root.isNull())
        return {};
    const int count = root.childCount();
    for (int i = 0; i < count; ++i) {
        const XmlItem item = root.child(i);
        if (item.name() != elementName)
            continue;
        const XmlAttributes attributes = item.attributes();
        if (attributes.contains(QStringLiteral("num")) &&
            attributes.value(QStringLiteral("num")) == number)
            return item;
    }
    return {};
}

QString TCorvanaOrder::referenceText(const XmlItem& item) const
{
    const QString text = item.cdata();
    if (!m_cdataNeedsUtf8)
        return text;
    // Back to the file's bytes, then read as UTF-8 when they are UTF-8.
    const QByteArray bytes = TextCodec::encode(text, TextEncoding::Windows1252);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return decoder.hasError() ? text : decoded;
}

void TCorvanaOrder::ListReferences(QList<ReferenceLine>& list) const
{
    list.clear();
    for (int number = 1;; ++number) {
        const QString key = QString::number(number);
        const XmlItem item = FindReference(QStringLiteral("ref"), key);
        if (item.isNull())
            break;
        QString text = referenceText(item);
        if (number % 2 == 1)
            text.prepend(kGreyBand);
        const bool chosen = m_chosen.count(key) > 0;
        list.append({text, chosen});
    }
}
