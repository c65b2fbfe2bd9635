/*
 * Checks, with EventRecorder as the application's event filter, that a 1000 ms view counts only
 * when the mouse press came through the window system. QTest::mouseClick on a QWindow delivers it
 * that way, as a spontaneous event, while sendEvent hands the window a press the toolkit made. The
 * clock is the local now, so the view lasts exactly 1000 ms.
 */
#include "analytics/EventRecorder.h"
#include "core/IniFile.h"
#include "visit/Visit.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

// A short view that the person touched counts; one the toolkit merely sent
// events to does not.
class TestEventTouch final : public QObject
{
    Q_OBJECT

private slots:
    void touchMakesAShortViewCount_data();
    void touchMakesAShortViewCount();
};

void TestEventTouch::touchMakesAShortViewCount_data()
{
    QTest::addColumn<bool>("person");
    QTest::newRow("the person's press") << true;
    QTest::newRow("a synthetic press") << false;
}

void TestEventTouch::touchMakesAShortViewCount()
{
    QFETCH(bool, person);
    QTemporaryDir dir;
    Visit visit(IniFile(dir.filePath(QStringLiteral("CONF.INI"))), dir.path());
    QList<AnalyticsEvent> events;
    EventRecorder recorder(QStringLiteral("A"), 60000,
                           [&events](AnalyticsEvent e) { events.append(e); });
    qint64 now = 0;
    recorder.setClock([&now] { return now; });
    recorder.listen(visit);
    // On the application, the filter sees the events sent to the window.
    QCoreApplication::instance()->installEventFilter(&recorder);
    QWindow window;
    window.resize(200, 200);
    window.show();
    // Input reaches the window only once it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    visit.showScreen(QStringLiteral("MENU"), true);
    // The press falls mid-view: 500 ms before it and 500 after.
    now += 500;
    if (person) {
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(10, 10));
    } else {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10),
                          Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&window, &press);
    }
    now += 500;
    visit.end(VisitEnd::Exit);
    qsizetype views = 0;
    for (const AnalyticsEvent& e : std::as_const(events))
        views += e.kind == QLatin1String("pantalla") ? 1 : 0;
    QCOMPARE(views, person ? 1 : 0);
}

// QTEST_MAIN creates the QGuiApplication that the QWindow needs.
QTEST_MAIN(TestEventTouch)
#include "tst_eventtouch.moc"
