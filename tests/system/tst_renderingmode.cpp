#include "system/RenderingMode.h"

#include <QTest>

// Runs under Xvfb, an X server without direct rendering.
class TestRenderingMode final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void detect_data();
    void detect();
    void softwareDrawingKeepsWhatTheEnvironmentSays();

private:
    QByteArray m_display;
};

namespace {

const char* const kVariables[] = {"CORVANA_RENDERING", "QT_QPA_PLATFORM", "QT_XCB_GL_INTEGRATION",
                                  "QT_QUICK_BACKEND", "QTWEBENGINE_CHROMIUM_FLAGS"};

} // namespace

void TestRenderingMode::init()
{
    if (m_display.isEmpty())
        m_display = qgetenv("DISPLAY");
    for (const char* name : kVariables)
        qunsetenv(name);
    qputenv("DISPLAY", m_display);
}

void TestRenderingMode::detect_data()
{
    QTest::addColumn<QByteArray>("rendering");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("display");
    QTest::addColumn<RenderingMode::Kind>("kind");
    using K = RenderingMode::Kind;
    QTest::newRow("x server without dri")
        << QByteArray() << QByteArray("xcb") << true << K::Software;
    QTest::newRow("no display") << QByteArray() << QByteArray() << false << K::OpenGl;
    QTest::newRow("another platform")
        << QByteArray() << QByteArray("offscreen") << true << K::OpenGl;
    QTest::newRow("chosen opengl")
        << QByteArray("OpenGL") << QByteArray("xcb") << true << K::OpenGl;
    QTest::newRow("chosen software")
        << QByteArray(" software") << QByteArray("offscreen") << true << K::Software;
}

void TestRenderingMode::detect()
{
    QFETCH(QByteArray, rendering);
    QFETCH(QByteArray, platform);
    QFETCH(bool, display);
    QFETCH(RenderingMode::Kind, kind);
    if (m_display.isEmpty())
        QSKIP("needs an X server (run under xvfb-run)");
    if (!rendering.isEmpty())
        qputenv("CORVANA_RENDERING", rendering);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    if (!display)
        qunsetenv("DISPLAY");
    QCOMPARE(RenderingMode::detect(), kind);
}

void TestRenderingMode::softwareDrawingKeepsWhatTheEnvironmentSays()
{
    qputenv("QT_QUICK_BACKEND", "rhi");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--enable-logging");
    RenderingMode::apply(RenderingMode::Kind::Software);
    RenderingMode::apply(RenderingMode::Kind::Software);
    QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("none"));
    QCOMPARE(qgetenv("QT_QUICK_BACKEND"), QByteArray("rhi"));
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray("--enable-logging --disable-gpu"));

    init();
    RenderingMode::apply(RenderingMode::Kind::OpenGl);
    for (const char* name : kVariables)
        QVERIFY(!qEnvironmentVariableIsSet(name));
}

QTEST_APPLESS_MAIN(TestRenderingMode)

#include "tst_renderingmode.moc"
