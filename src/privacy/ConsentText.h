#pragma once

#include <QString>

#include <optional>

class XmlAttributes;

// The consent a presentation asks for at registration: the text of its file
// (plain text, or HTML when the file's name ends in .htm or .html), its
// version, the wording of the required tick and, when the presentation gives
// it, the wording of the optional tick for promotional communications.
class ConsentText final
{
public:
    // Settings elements: "archivo" (in the element's folder), "version",
    // "texto" (the required tick's wording); "texto" of the second element.
    static const QString kElement;
    static const QString kCommunicationsElement;
    static const QString kDefaultAcceptWording;
    // Larger files are refused: a consent text is a page or two.
    static constexpr qint64 kMaxBytes = 256 * 1024;

    // None when the presentation gives no consent file ("archivo" empty).
    // Reads the file from folder (where the settings' element lies); throws
    // CorvanaError when it cannot be read.
    static std::optional<ConsentText>
    fromSettings(const std::optional<XmlAttributes>& consent,
                 const std::optional<XmlAttributes>& communications, const QString& folder);
    // Throws CorvanaError when the file cannot be read or is too large.
    static ConsentText load(const QString& fileName, QString version, QString acceptWording,
                            QString communicationsWording);

    // The text exactly as shown: the file decoded (UTF-8 or Windows-1252).
    const QString& text() const { return m_text; }
    bool isHtml() const { return m_html; }
    const QString& version() const { return m_version; }
    // SHA-256 of the text shown, as UTF-8, in lower-case hexadecimal: for a
    // UTF-8 file without a BOM, the SHA-256 of the file itself.
    const QString& hash() const { return m_hash; }
    const QString& acceptWording() const { return m_acceptWording; }
    // Empty when the presentation offers no second tick.
    const QString& communicationsWording() const { return m_communicationsWording; }

    // The SHA-256 of a text as UTF-8, in lower-case hexadecimal.
    static QString hashOf(const QString& text);

private:
    ConsentText() = default;

    QString m_text;
    bool m_html = false;
    QString m_version;
    QString m_hash;
    QString m_acceptWording;
    QString m_communicationsWording;
};
