#include "privacy/ConsentText.h"

#include "core/CorvanaError.h"
#include "core/PathResolver.h"
#include "core/TextCodec.h"
#include "core/XmlAttributes.h"

#include <QCryptographicHash>
#include <QFileInfo>

const QString ConsentText::kElement = QStringLiteral("interfaz/registro/consentimiento");
const QString ConsentText::kCommunicationsElement =
    QStringLiteral("interfaz/registro/comunicaciones");
const QString ConsentText::kDefaultAcceptWording =
    QStringLiteral("He leído y acepto la información sobre protección de datos");

namespace {

// An attribute as the settings read it: written empty ("") counts as absent.
QString attribute(const std::optional<XmlAttributes>& attributes, const QString& name)
{
    if (!attributes)
        return {};
    const QString value = attributes->value(name).trimmed();
    return value == QLatin1String("\"\"") ? QString() : value;
}

} // namespace

std::optional<ConsentText>
ConsentText::fromSettings(const std::optional<XmlAttributes>& consent,
                          const std::optional<XmlAttributes>& communications, const QString& folder)
{
    const QString file = attribute(consent, QStringLiteral("archivo"));
    if (file.isEmpty())
        return std::nullopt;
    QString accept = attribute(consent, QStringLiteral("texto"));
    if (accept.isEmpty())
        accept = kDefaultAcceptWording;
    return load(folder + file, attribute(consent, QStringLiteral("version")), accept,
                attribute(communications, QStringLiteral("texto")));
}

ConsentText ConsentText::load(const QString& fileName, QString version, QString acceptWording,
                              QString communicationsWording)
{
    const QFileInfo info(PathResolver::resolve(fileName));
    if (info.isFile() && info.size() > kMaxBytes)
        throw CorvanaError(
            QStringLiteral("El texto de consentimiento «%1» es demasiado grande.").arg(fileName));
    ConsentText consent;
    consent.m_text = TextCodec::readFile(fileName).text;
    const QString suffix = info.suffix().toLower();
    consent.m_html = suffix == QLatin1String("htm") || suffix == QLatin1String("html");
    consent.m_version = std::move(version);
    consent.m_hash = hashOf(consent.m_text);
    consent.m_acceptWording = std::move(acceptWording);
    consent.m_communicationsWording = std::move(communicationsWording);
    return consent;
}

QString ConsentText::hashOf(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}
