#include "system/GlimUtilsSystem.h"

#include "core/FlashRuntime.h"
#include "core/GlimUtils.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "system/ExecFile.h"
#include "system/SystemDisplaySettings.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <algorithm>

namespace {

// The Flash player's major and minor version, each from 0 to 255: Ruffle's,
// when it lies beside the program and the web engine that runs it is there.
bool movieRuntimeVersion(int& major, int& minor)
{
    if (QString::fromLatin1(qWebEngineChromiumVersion()).isEmpty() || !FlashRuntime::isInstalled())
        return false;
    major = FlashRuntime::majorVersion;
    minor = FlashRuntime::minorVersion;
    return true;
}

// True when the name, joined to the folder, stays inside the boundary: no
// absolute path, no ".." that climbs out of it and no link that leads elsewhere.
bool staysInside(const QString& boundary, const QString& folder, const QString& name,
                 const QString& resolved)
{
    QString slashed = name;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (slashed.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(slashed) ||
        slashed.contains(QRegularExpression(QStringLiteral("^[A-Za-z]:"))))
        return false;
    const QString base = QDir::cleanPath(PathResolver::resolve(boundary));
    const QString joined =
        QDir::cleanPath(PathResolver::resolve(folder) + QLatin1Char('/') + slashed);
    if (!joined.startsWith(base + QLatin1Char('/')))
        return false;
    const QString realBase = QFileInfo(base).canonicalFilePath();
    const QString realFile = QFileInfo(resolved).canonicalFilePath();
    return realFile.isEmpty() || realFile.startsWith(realBase + QLatin1Char('/'));
}

} // namespace

bool SetScreenResolution(int width, int height)
{
    return SystemDisplaySettings().setResolution(width, height);
}

bool SetColorDepth(int bitsPerPixel)
{
    return SystemDisplaySettings().setColorDepth(bitsPerPixel);
}

bool FlashVersionAtLeast(float minimum)
{
    int major = 0;
    int minor = 0;
    const bool known = movieRuntimeVersion(major, minor);
    const QLocale locale;
    const QString text = QString::number(major) + locale.decimalPoint() + QString::number(minor);
    if (!known)
        return false;
    bool ok = false;
    const float version = locale.toFloat(text, &ok);
    return ok && version >= minimum;
}

bool RunProgram(const QString& command, const QString& parameters, bool wait)
{
    TExecFile launcher;
    launcher.setCommandLine(command);
    launcher.setParameters(parameters);
    launcher.setWait(wait);
    return launcher.Execute();
}

void OpenDocument(const QString& folder, const QString& name, const QString& boundary)
{
    const QString full = (AddBackslash(folder) + name).left(255);
    const QString resolved = PathResolver::resolve(full);
    const QString limit = boundary.isEmpty() ? folder : boundary;
    if (!staysInside(limit, folder, name, resolved)) {
        qCWarning(lcSystem) << "refused to open" << name << "outside" << limit;
        return;
    }
    TExecFile launcher;
    launcher.setCommandLine(resolved);
    launcher.setWait(true);
    launcher.setWindowStyle(TWindowStyle::wsNorm);
    launcher.setAssociate(true);
    launcher.setAssociateOnly(true);
    if (!launcher.Execute())
        qCWarning(lcSystem) << "could not open" << resolved << "error" << launcher.ErrorCode();
}
