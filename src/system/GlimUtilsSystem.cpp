#include "system/GlimUtilsSystem.h"

#include "core/FlashRuntime.h"
#include "core/GlimUtils.h"
#include "core/Logging.h"
#include "core/MovieFileRule.h"
#include "system/ExecFile.h"
#include "system/SystemDisplaySettings.h"

#include <QLocale>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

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

bool OpenDocument(const QString& folder, const QString& name, const QString& boundary)
{
    const QString limit = boundary.isEmpty() ? folder : boundary;
    const MovieFileRule rule(limit);
    const QString resolved = rule.resolve(folder, name.left(255));
    if (resolved.isEmpty() || !MovieFileRule::isDocument(resolved)) {
        qCWarning(lcSystem) << "refused to open" << name << "from" << folder
                            << "(not a document inside" << limit << ")";
        return false;
    }
    const MovieFileRule::Opened opened = rule.open(resolved);
    if (opened.file && !MovieFileRule::isDocument(opened.realPath)) {
        qCWarning(lcSystem) << "refused to open" << name << "from" << folder
                            << "(a link to what is not a document)";
        return false;
    }
    if (!opened.file) {
        qCWarning(lcSystem).noquote()
            << "refused to open" << name << "from" << folder << "(" + opened.refusal + ")";
        return false;
    }
    // The real path, checked above: no link is followed again on the way.
    TExecFile launcher;
    launcher.setCommandLine(opened.realPath);
    launcher.setWait(true);
    launcher.setWindowStyle(TWindowStyle::wsNorm);
    launcher.setAssociate(true);
    launcher.setAssociateOnly(true);
    if (!launcher.Execute())
        qCWarning(lcSystem) << "could not open" << opened.realPath << "error"
                            << launcher.ErrorCode();
    return true;
}

quint64 TotalMemory()
{
#ifdef Q_OS_WIN
    MEMORYSTATUSEX status;
    status.dwLength = sizeof(status);
    GlobalMemoryStatusEx(&status);
    return status.ullTotalPhys;
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages < 0 || pageSize < 0)
        return 0;
    return static_cast<quint64>(pages) * static_cast<quint64>(pageSize);
#endif
}

QString WindowsFolder()
{
#ifdef Q_OS_WIN
    wchar_t buffer[261] = {};
    const UINT length = GetWindowsDirectoryW(buffer, 261);
    return QString::fromWCharArray(buffer, static_cast<int>(length));
#else
    // Outside Windows the system's configuration folder stands in for the
    // Windows folder.
    return QStringLiteral("/etc");
#endif
}
