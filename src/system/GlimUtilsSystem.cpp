/*
 * Platform helpers behind the utility functions: display changes go through SystemDisplaySettings,
 * program starts and document opening through TExecFile, and memory and folder queries straight to
 * the operating system. OpenDocument checks a document against a folder limit with MovieFileRule.
 * OpenCheckedDocument then copies the already-open file into a private temporary folder and opens
 * the copy with its default application, waiting for it.
 */
#include "system/GlimUtilsSystem.h"

#include "core/FlashRuntime.h"
#include "core/GlimUtils.h"
#include "core/Logging.h"
#include "system/ExecFile.h"
#include "system/MovieFileRule.h"
#include "system/SystemDisplaySettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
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
    // The version is known only when the web engine reports a Chromium version and the runtime is
    // installed; otherwise the outputs stay as passed.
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
    // The version is built as text with the locale's decimal point and parsed back by the same
    // locale, so major 32 and minor 5 read as 32.5.
    const QString text = QString::number(major) + locale.decimalPoint() + QString::number(minor);
    if (!known)
        return false;
    bool ok = false;
    const float version = locale.toFloat(text, &ok);
    return ok && version >= minimum;
}

bool RunProgram(const QString& command, const QString& parameters, bool wait)
{
    // Association stays off, so a command that is not a program fails.
    TExecFile launcher;
    launcher.setCommandLine(command);
    launcher.setParameters(parameters);
    launcher.setWait(wait);
    return launcher.Execute();
}

bool OpenCheckedDocument(QFile& file, const QString& realPath)
{
    // The application gets a private copy of the bytes read from the checked
    // descriptor, so it never looks the presentation's name up again. The
    // copies stay until the program ends: an application may hand the file
    // to a copy of itself already running and end at once.
    static QTemporaryDir copies(QDir::tempPath() + QStringLiteral("/corvana-documentos-XXXXXX"));
    if (!copies.isValid())
        return false;
    QString name = QFileInfo(realPath).fileName();
    // A name of more than 120 characters is replaced by a fixed one that keeps the suffix, by
    // which the type is found.
    if (name.size() > 120)
        name = QStringLiteral("documento.") + QFileInfo(realPath).suffix();
    // Each call gets its own numbered subfolder, so two documents with the same name never
    // collide.
    static int count = 0;
    const QString folder = copies.filePath(QString::number(++count));
    if (!QDir().mkpath(folder))
        return false;
    QFile copy(folder + QLatin1Char('/') + name);
    // NewOnly refuses a file that already exists, and only the owner may read or write the copy.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    file.seek(0);
    while (!file.atEnd()) {
        // Copied in blocks of 1 MiB; a failed read or a short write abandons the copy.
        const QByteArray block = file.read(1 << 20);
        if (block.isEmpty() || copy.write(block) != block.size())
            return false;
    }
    copy.close();
    TExecFile launcher;
    launcher.setWait(true);
    launcher.setWindowStyle(TWindowStyle::wsNorm);
    launcher.setAssociateOnly(true);
    launcher.setCommandLine(copy.fileName());
    if (!launcher.Execute())
        qCWarning(lcSystem) << "could not open" << realPath << "error" << launcher.ErrorCode();
    // True once the copy is handed to the launcher, even when no application could open it; that
    // failure is only logged.
    return true;
}

bool OpenDocument(const QString& folder, const QString& name, const QString& boundary)
{
    const QString limit = boundary.isEmpty() ? folder : boundary;
    const MovieFileRule rule(limit);
    const QString resolved = rule.resolve(folder, name);
    MovieFileRule::Opened opened = resolved.isEmpty()
                                       ? MovieFileRule::Opened{}
                                       : rule.open(resolved, MovieFileRule::Use::Document);
    // A page is refused here even though the rule opened it.
    if (opened.file && opened.kind == ContentKind::Page)
        opened.refusal = QStringLiteral("a page opens no browser");
    if (!opened.file || !opened.refusal.isEmpty()) {
        const QString why = opened.refusal.isEmpty()
                                ? QStringLiteral("not a document inside ") + limit
                                : opened.refusal;
        qCWarning(lcSystem).noquote()
            << "refused to open" << name.left(300) << "from" << folder << "(" + why + ")";
        return false;
    }
    return OpenCheckedDocument(*opened.file, opened.realPath);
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
    // Physical memory is the page count times the page size; 0 when either query fails.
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
