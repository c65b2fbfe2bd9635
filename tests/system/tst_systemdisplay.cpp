#include "core/GlimUtils.h"
#include "system/GlimUtilsSystem.h"
#include "system/SystemDisplaySettings.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#ifdef CORVANA_HAVE_XRANDR
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>

namespace {

// Offers one more mode on the X server's first output, as a monitor would.
bool addMode(int width, int height)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    bool added = false;
    if (resources && resources->noutput > 0) {
        QByteArray name = QByteArray::number(width) + 'x' + QByteArray::number(height);
        XRRModeInfo mode;
        std::memset(&mode, 0, sizeof mode);
        mode.width = static_cast<unsigned>(width);
        mode.height = static_cast<unsigned>(height);
        mode.dotClock = 40000000;
        mode.hTotal = static_cast<unsigned>(width + 256);
        mode.vTotal = static_cast<unsigned>(height + 28);
        mode.name = name.data();
        mode.nameLength = static_cast<unsigned>(name.size());
        const RRMode id = XRRCreateMode(display, root, &mode);
        XRRAddOutputMode(display, resources->outputs[0], id);
        XSync(display, False);
        added = true;
    }
    if (resources)
        XRRFreeScreenResources(resources);
    XCloseDisplay(display);
    return added;
}

} // namespace
#endif

// Runs twice: offscreen, where no mode can change, and on an X server.
class TestSystemDisplay final : public QObject
{
    Q_OBJECT

private slots:
    void readsPrimaryScreen();
    void resolution();
    void changesToAnOfferedMode();
    void colourDepthNeverChanges();
    void flashVersion_data();
    void flashVersion();

private:
    static bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
};

void TestSystemDisplay::readsPrimaryScreen()
{
    const SystemDisplaySettings display;
    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(display.screenSize(), screen->size());
    QCOMPARE(display.bitsPerPixel(), screen->depth());
    QVERIFY(display.bitsPerPixel() > 0);
}

void TestSystemDisplay::resolution()
{
    SystemDisplaySettings display;
    const QSize size = display.screenSize();
    QVERIFY(!display.setResolution(123, 45));
    QVERIFY(!SetScreenResolution(123, 45));
    QVERIFY(!display.setResolution(0, 0));
    // The current mode exists on an X server, so choosing it again succeeds;
    // offscreen nothing can change.
    QCOMPARE(display.setResolution(size.width(), size.height()), onX11());
    QCOMPARE(display.screenSize(), size);
}

void TestSystemDisplay::changesToAnOfferedMode()
{
#ifdef CORVANA_HAVE_XRANDR
    if (!onX11())
        QSKIP("modes change on an X server only");
    SystemDisplaySettings display;
    const QSize original = display.screenSize();
    QVERIFY(!display.setResolution(800, 600));
    QVERIFY(addMode(800, 600));
    QVERIFY(SetScreenResolution(800, 600));
    QTRY_COMPARE(display.screenSize(), QSize(800, 600));
    QVERIFY(display.setResolution(original.width(), original.height()));
    QTRY_COMPARE(display.screenSize(), original);
#else
    QSKIP("built without XRandR");
#endif
}

void TestSystemDisplay::colourDepthNeverChanges()
{
    SystemDisplaySettings display;
    QVERIFY(!display.setColorDepth(32));
    QVERIFY(!SetColorDepth(display.bitsPerPixel()));
}

void TestSystemDisplay::flashVersion_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("comma separator") << "es_ES";
    QTest::newRow("point separator") << "en_US";
}

// Ruffle beside the program plays as Flash Player 32, whatever the locale's
// decimal separator.
void TestSystemDisplay::flashVersion()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    QVERIFY(FlashVersionAtLeast(9.0f));
    QVERIFY(FlashVersionAtLeast(32.0f));
    QVERIFY(!FlashVersionAtLeast(32.5f));
    QVERIFY(!FlashVersionAtLeast(33.0f));

    // Without Ruffle's files there is no Flash player at all.
    const QByteArray installed = qgetenv("CORVANA_RUFFLE_DIR");
    QTemporaryDir empty;
    qputenv("CORVANA_RUFFLE_DIR", empty.path().toLocal8Bit());
    QVERIFY(!FlashVersionAtLeast(1.0f));
    qputenv("CORVANA_RUFFLE_DIR", installed);
    QLocale::setDefault(QLocale::c());
}

QTEST_MAIN(TestSystemDisplay)
#include "tst_systemdisplay.moc"
