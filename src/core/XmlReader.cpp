/*
 * Reads a presentation file's bytes, decodes them with TextCodec, re-encodes the text as UTF-8 and
 * parses that with pugixml into a fresh document. Only a successful parse replaces the held
 * document and the file name used in messages. A failed parse becomes a Spanish CorvanaError
 * giving the reason, line and column. top() hands out XmlItem handles into whichever document is
 * held.
 */
#include "core/XmlReader.h"

#include "core/CorvanaError.h"
#include "core/PathResolver.h"
#include "core/TextCodec.h"

#include <QFile>

namespace {

// The two bad-element statuses share one phrase; any status not listed gets the generic "documento
// mal formado".
QString describe(pugi::xml_parse_status status)
{
    switch (status) {
    case pugi::status_no_document_element:
        return QStringLiteral("no contiene ningún elemento");
    case pugi::status_end_element_mismatch:
        return QStringLiteral("una etiqueta de cierre no corresponde a la abierta o falta");
    case pugi::status_unrecognized_tag:
        return QStringLiteral("etiqueta no reconocida");
    case pugi::status_bad_start_element:
    case pugi::status_bad_end_element:
        return QStringLiteral("etiqueta mal formada");
    case pugi::status_bad_attribute:
        return QStringLiteral("atributo mal formado");
    case pugi::status_bad_comment:
        return QStringLiteral("comentario mal formado");
    case pugi::status_bad_cdata:
        return QStringLiteral("sección CDATA mal formada");
    default:
        return QStringLiteral("documento mal formado");
    }
}

} // namespace

XmlReader::XmlReader()
    : m_document(std::make_unique<pugi::xml_document>())
{}

XmlReader::~XmlReader() = default;

void XmlReader::load(const QString& fileName)
{
    // The path goes through PathResolver, but the message names the file as the caller gave it.
    QFile file(PathResolver::resolve(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw CorvanaError(QStringLiteral("No se ha podido leer el archivo «%1».").arg(fileName));
    loadFromData(file.readAll(), fileName);
}

void XmlReader::loadFromData(const QByteArray& bytes, const QString& nameForMessages)
{
    // pugixml always receives UTF-8 and is told so, so the text is parsed as UTF-8 whatever
    // encoding the file's bytes were in.
    const QByteArray utf8 = TextCodec::decode(bytes).text.toUtf8();
    // A separate document is parsed, so a failed parse leaves m_document and m_fileName as they
    // were.
    auto document = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result =
        document->load_buffer(utf8.constData(), static_cast<std::size_t>(utf8.size()),
                              pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        // The offset is clamped to the buffer's size before it is used to cut the buffer.
        const auto offset = std::min<qsizetype>(result.offset, utf8.size());
        const QByteArray before = utf8.left(offset);
        const auto line = before.count('\n') + 1;
        const auto column = QString::fromUtf8(before.mid(before.lastIndexOf('\n') + 1)).size() + 1;
        throw CorvanaError(
            QStringLiteral(
                "El archivo «%1» no es un documento XML válido: %2 (línea %3, columna %4).")
                .arg(nameForMessages, describe(result.status))
                .arg(line)
                .arg(column));
    }
    // The document is committed only after a successful parse.
    m_document = std::move(document);
    m_fileName = nameForMessages;
}

XmlItem XmlReader::top() const
{
    // Before any successful load the document is empty and has no element, so top() is a null
    // item.
    return XmlItem(m_document->document_element());
}
