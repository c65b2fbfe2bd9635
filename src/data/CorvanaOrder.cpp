#include "data/CorvanaOrder.h"

#include "core/GlimUtils.h"
#include "core/PathResolver.h"
#include "core/TextCodec.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QString kGreyBand = QStringLiteral("<BODY bgcolor=\"#c0c0c0\"> ");

bool lessIgnoringCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

TCorvanaOrder::TCorvanaOrder(QObject* owner)
    : QObject(owner)
    , m_catalogo(std::make_unique<XmlReader>())
{}

TCorvanaOrder::~TCorvanaOrder() = default;

void TCorvanaOrder::addNumber(const QString& number)
{
    const auto it = std::lower_bound(m_pedido.begin(), m_pedido.end(), number, lessIgnoringCase);
    if (it != m_pedido.end() && it->compare(number, Qt::CaseInsensitive) == 0)
        return;
    m_pedido.insert(it, number);
}

void TCorvanaOrder::AddReferences(const QString& text)
{
    if (text.isEmpty())
        return;
    const QStringView comma = u",";
    // The count never sees the last character, so one more word is asked for;
    // when there is none it comes back empty and is added as such.
    const int n = CountWords(text, comma);
    for (int k = 1; k <= n + 1; ++k)
        addNumber(GetWord(k, text, comma).trimmed());
}

void TCorvanaOrder::LoadCatalogue(const QString& fileName)
{
    m_catalogo->load(fileName);
    QFile file(PathResolver::resolve(fileName));
    m_cdataNeedsUtf8 = file.open(QIODevice::ReadOnly) &&
                       TextCodec::detect(file.readAll()) == TextEncoding::Windows1252;
    m_pedido.clear();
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

void TCorvanaOrder::ListReferences(QList<TReferenceLine>& list) const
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
        const bool chosen =
            std::binary_search(m_pedido.begin(), m_pedido.end(), key, lessIgnoringCase);
        list.append({text, chosen});
    }
}
