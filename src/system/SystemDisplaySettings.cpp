#include "system/SystemDisplaySettings.h"

#include "core/Logging.h"

#include <QGuiApplication>
#include <QScreen>

#ifdef CORVANA_HAVE_XRANDR
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <memory>
#endif

namespace {

#ifdef CORVANA_HAVE_XRANDR

struct ResourcesDeleter
{
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct OutputDeleter
{
    void operator()(XRROutputInfo* info) const { XRRFreeOutputInfo(info); }
};
struct CrtcDeleter
{
    void operator()(XRRCrtcInfo* info) const { XRRFreeCrtcInfo(info); }
};
struct DisplayDeleter
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};

using Resources = std::unique_ptr<XRRScreenResources, ResourcesDeleter>;
using OutputInfo = std::unique_ptr<XRROutputInfo, OutputDeleter>;
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, CrtcDeleter>;

// The output of the primary display: the one marked primary, else the first
// one that shows a picture.
RROutput primaryOutput(Display* display, Window root, XRRScreenResources* resources)
{
    const RROutput primary = XRRGetOutputPrimary(display, root);
    if (primary != None)
        return primary;
    for (int i = 0; i < resources->noutput; ++i) {
        const OutputInfo info(XRRGetOutputInfo(display, resources, resources->outputs[i]));
        if (info && info->connection == RR_Connected && info->crtc != None)
            return resources->outputs[i];
    }
    return None;
}

RRMode modeOfSize(XRRScreenResources* resources, XRROutputInfo* output, int width, int height,
                  RRMode current)
{
    RRMode found = None;
    for (int i = 0; i < output->nmode; ++i) {
        for (int m = 0; m < resources->nmode; ++m) {
            const XRRModeInfo& mode = resources->modes[m];
            if (mode.id != output->modes[i] || static_cast<int>(mode.width) != width ||
                static_cast<int>(mode.height) != height)
                continue;
            if (mode.id == current)
                return mode.id;
            if (found == None)
                found = mode.id;
        }
    }
    return found;
}

bool changeResolution(int width, int height)
{
    const std::unique_ptr<Display, DisplayDeleter> display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    Display* dpy = display.get();
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(dpy, &eventBase, &errorBase))
        return false;
    const Window root = DefaultRootWindow(dpy);
    const Resources resources(XRRGetScreenResourcesCurrent(dpy, root));
    if (!resources)
        return false;
    const RROutput outputId = primaryOutput(dpy, root, resources.get());
    if (outputId == None)
        return false;
    const OutputInfo output(XRRGetOutputInfo(dpy, resources.get(), outputId));
    if (!output || output->crtc == None)
        return false;
    const CrtcInfo crtc(XRRGetCrtcInfo(dpy, resources.get(), output->crtc));
    if (!crtc)
        return false;
    const RRMode mode = modeOfSize(resources.get(), output.get(), width, height, crtc->mode);
    if (mode == None)
        return false;

    // The screen must hold every lit output at every moment: grow it before
    // the mode changes and shrink it afterwards.
    int screenWidth = crtc->x + width;
    int screenHeight = crtc->y + height;
    for (int i = 0; i < resources->ncrtc; ++i) {
        if (resources->crtcs[i] == output->crtc)
            continue;
        const CrtcInfo other(XRRGetCrtcInfo(dpy, resources.get(), resources->crtcs[i]));
        if (other && other->mode != None) {
            screenWidth = std::max(screenWidth, other->x + static_cast<int>(other->width));
            screenHeight = std::max(screenHeight, other->y + static_cast<int>(other->height));
        }
    }
    const int screen = DefaultScreen(dpy);
    const int oldWidth = DisplayWidth(dpy, screen);
    const int oldHeight = DisplayHeight(dpy, screen);
    const double mmPerPixelX = oldWidth > 0 ? double(DisplayWidthMM(dpy, screen)) / oldWidth : 0.26;
    const double mmPerPixelY =
        oldHeight > 0 ? double(DisplayHeightMM(dpy, screen)) / oldHeight : 0.26;
    const auto setScreenSize = [&](int w, int h) {
        XRRSetScreenSize(dpy, root, w, h, static_cast<int>(w * mmPerPixelX),
                         static_cast<int>(h * mmPerPixelY));
    };

    XGrabServer(dpy);
    if (screenWidth > oldWidth || screenHeight > oldHeight)
        setScreenSize(std::max(screenWidth, oldWidth), std::max(screenHeight, oldHeight));
    const Status status =
        XRRSetCrtcConfig(dpy, resources.get(), output->crtc, CurrentTime, crtc->x, crtc->y, mode,
                         crtc->rotation, crtc->outputs, crtc->noutput);
    if (status == RRSetConfigSuccess && (screenWidth != oldWidth || screenHeight != oldHeight))
        setScreenSize(screenWidth, screenHeight);
    XUngrabServer(dpy);
    XSync(dpy, False);
    return status == RRSetConfigSuccess;
}

#endif

} // namespace

QSize SystemDisplaySettings::screenSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

int SystemDisplaySettings::bitsPerPixel() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}

bool SystemDisplaySettings::setResolution(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        qCInfo(lcSystem) << "the display mode cannot change on" << QGuiApplication::platformName();
        return false;
    }
#ifdef CORVANA_HAVE_XRANDR
    const bool changed = changeResolution(width, height);
    qCInfo(lcSystem) << "resolution" << width << "x" << height << (changed ? "set" : "not set");
    return changed;
#else
    return false;
#endif
}

bool SystemDisplaySettings::setColorDepth(int bitsPerPixel)
{
    qCInfo(lcSystem) << "the colour depth cannot change to" << bitsPerPixel;
    return false;
}
