#include "system/RenderingMode.h"

#include "core/Logging.h"

#include <QByteArray>
#include <QtGlobal>

#ifdef CORVANA_HAVE_XRANDR
#include <X11/Xlib.h>
#endif

namespace {

#ifdef CORVANA_HAVE_XRANDR
bool hasDirectRendering(Display* display)
{
    int opcode = 0;
    int event = 0;
    int error = 0;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"})
        if (XQueryExtension(display, extension, &opcode, &event, &error))
            return true;
    return false;
}
#endif

void setIfUnset(const char* name, const QByteArray& value)
{
    if (!qEnvironmentVariableIsSet(name))
        qputenv(name, value);
}

} // namespace

RenderingMode::Kind RenderingMode::detect()
{
    const QByteArray chosen = qgetenv("CORVANA_RENDERING").trimmed().toLower();
    if (chosen == "software")
        return Kind::Software;
    if (chosen == "opengl")
        return Kind::OpenGl;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return Kind::OpenGl;
#ifdef CORVANA_HAVE_XRANDR
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return Kind::OpenGl;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return Kind::OpenGl;
    const bool direct = hasDirectRendering(display);
    XCloseDisplay(display);
    return direct ? Kind::OpenGl : Kind::Software;
#else
    return Kind::OpenGl;
#endif
}

void RenderingMode::apply(Kind kind)
{
    if (kind != Kind::Software)
        return;
    qCInfo(lcSystem) << "Drawing in software, without OpenGL";
    setIfUnset("QT_XCB_GL_INTEGRATION", "none");
    setIfUnset("QT_QUICK_BACKEND", "software");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu")) {
        flags += flags.isEmpty() ? "--disable-gpu" : " --disable-gpu";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}
