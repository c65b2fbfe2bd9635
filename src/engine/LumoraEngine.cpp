/*
 * Reads presentation settings from an XML document that is loaded once per file name, and builds
 * paths from the folder that document sits in. FindParams walks from the top element down the
 * path's steps and returns the last element's attributes. ReadSetting, ReadNumber and ReadColor
 * fall back to their defaults when an element, attribute or valid number is missing. SettingsFile
 * accepts a file only inside that folder, both as written and after links are resolved.
 */
#include "engine/LumoraEngine.h"

#include "controls/ColorValue.h"
#include "controls/ErrorBox.h"
#include "core/DisplaySettings.h"
#include "core/GlimUtils.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "system/FontRegistry.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString withNativeSeparators(const QString& path)
{
    // Maps both '/' and '\' to QDir::separator(), so paths written with either separator end up
    // with the platform's one.
    return ReplaceChars(path, u"/\\", QString(2, QDir::separator()));
}

} // namespace

TLumoraEngine::TLumoraEngine(QObject* owner)
    : QObject(owner)
    , m_fonts(std::make_unique<FontRegistry>())
{
    connect(&m_goTimer, &QTimer::timeout, this, &TLumoraEngine::GoTimerFired);
}

void TLumoraEngine::setXmlSettings(const QString& fileName)
{
    // An empty name, the file already loaded, or a file that does not exist leaves the current
    // document and folder unchanged.
    if (fileName.isEmpty() || fileName == m_xmlSettings || !PathResolver::fileExists(fileName))
        return;
    m_xml.load(fileName);
    m_xmlSettings = fileName;
    // Every folder helper below builds on m_pathXML, the resolved document's folder passed through
    // AddBackslash.
    m_pathXML = AddBackslash(QFileInfo(PathResolver::resolve(fileName)).absolutePath());
    qCInfo(lcEngine) << "settings document loaded from" << fileName;
}

std::optional<XmlAttributes> TLumoraEngine::FindParams(const QString& path) const
{
    XmlItem current = m_xml.top();
    if (current.isNull())
        return std::nullopt;
    // Both separators are accepted, so "Menu\Boton" and "Menu/Boton" walk the same two children.
    const QString steps = ReplaceChars(path, u"\\", u"/");
    const int count = CountWords(steps, u"/");
    for (int i = 1; i <= count; ++i) {
        // Each step has its control characters trimmed before its child is looked up, and a
        // missing child ends the walk with no value.
        current = current.childNamed(TrimControls(GetWord(i, steps, u"/")));
        if (current.isNull())
            return std::nullopt;
    }
    return current.attributes();
}

QString TLumoraEngine::ReadSetting(const QString& path, const QString& name,
                                   const QString& defaultValue) const
{
    const std::optional<XmlAttributes> params = FindParams(path);
    if (!params)
        return defaultValue;
    const QString value = params->value(name);
    // An attribute written as two double quotes counts as empty, so the default is returned.
    if (value.isEmpty() || value == QLatin1String("\"\""))
        return defaultValue;
    return value;
}

std::optional<int> TLumoraEngine::readNumberOrReport(const QString& path, const QString& name) const
{
    const QString text = ReadSetting(path, name, QString());
    if (text.isEmpty())
        return std::nullopt;
    // Only text that ParseInteger accepts is a number. Anything else is logged, shown in an error
    // box and then treated as absent.
    if (const std::optional<int> value = ParseInteger(text))
        return value;
    qCWarning(lcEngine) << "not a number:" << name << "=" << text << "of" << path
                        << "- the default is used";
    ErrorBox::show(QStringLiteral("'%1' no es un valor entero válido").arg(text));
    return std::nullopt;
}

int TLumoraEngine::ReadNumber(const QString& path, const QString& name, int defaultValue) const
{
    return readNumberOrReport(path, name).value_or(defaultValue);
}

QColor TLumoraEngine::ReadColor(const QString& path, const QString& name,
                                const QString& defaultValue) const
{
    // The default text goes through StrToInt and RGBToColor, the same conversion as a stored
    // number.
    return ReadColor(path, name, ToQColor(RGBToColor(StrToInt(defaultValue))));
}

QColor TLumoraEngine::ReadColor(const QString& path, const QString& name,
                                const QColor& defaultColor) const
{
    const std::optional<int> value = readNumberOrReport(path, name);
    return value ? ToQColor(RGBToColor(*value)) : defaultColor;
}

QString TLumoraEngine::ElementFolder(const QString& path) const
{
    return m_pathXML + withNativeSeparators(path) + QDir::separator();
}

QString TLumoraEngine::SettingsFile(const QString& file) const
{
    // The folder and the file are both turned to '/' and cleaned, so a ".." in the file cannot
    // leave the folder by its text alone.
    const QString base = QDir::cleanPath(QString(m_pathXML).replace(QLatin1Char('\\'), u'/'));
    const QString clean = QDir::cleanPath(QString(file).replace(QLatin1Char('\\'), u'/'));
    const QString resolved =
        clean.startsWith(base + u'/') ? PathResolver::resolve(clean) : QString();
    const QString real = QFileInfo(resolved).canonicalFilePath();
    const QString realBase = QFileInfo(base).canonicalFilePath();
    // The canonical check catches links that lead out of the folder. A file that does not exist
    // has no canonical path, so only the textual check applies to it.
    if (resolved.isEmpty() || (!real.isEmpty() && !real.startsWith(realBase + u'/'))) {
        qCWarning(lcEngine).noquote()
            << "refused a file of the settings out of the presentation:" << file.left(300);
        return {};
    }
    return resolved;
}

QString TLumoraEngine::ElementFileFolder(const QString& path) const
{
    const QString full = m_pathXML + withNativeSeparators(path);
    // Drops whatever follows the last separator and keeps that separator, giving the folder of the
    // element's file.
    return full.left(full.lastIndexOf(QDir::separator()) + 1);
}
