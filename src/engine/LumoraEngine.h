#pragma once

#include "platform/XmlAttributes.h"
#include "platform/XmlReader.h"

#include <QObject>
#include <QString>

#include <optional>

// The presentation engine. It reads the settings document and answers
// questions about it by settings path.
class TLumoraEngine final : public QObject
{
    Q_OBJECT

public:
    explicit TLumoraEngine(QObject* owner = nullptr);
    ~TLumoraEngine() override;

    // Writing loads the named document when it exists and is not the one
    // held. Throws CorvanaError when the document cannot be parsed.
    const QString& xmlSettings() const { return m_xmlSettings; }
    void setXmlSettings(const QString& fileName);
    const QString& pathXML() const { return m_pathXML; }
    XmlReader& xmlReader() { return m_xml; }

    std::optional<XmlAttributes> FindParams(const QString& path) const;
    QString ReadSetting(const QString& path, const QString& name,
                        const QString& defaultValue) const;
    QString ElementFolder(const QString& path) const;
    QString ElementFileFolder(const QString& path) const;

private:
    XmlReader m_xml;
    QString m_xmlSettings;
    QString m_pathXML;
};
