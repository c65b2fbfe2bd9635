/*
 * Drives a real Visit through its public calls and checks the events an EventRecorder hands to
 * m_events. The recorder's clock is m_now, which the test advances, so durations are exact. init
 * builds a fresh Visit and recorder for each test function and each data row. The kinds checked
 * are "inicio", "pantalla", "pelicula", "orden" and "fin".
 */
#include "analytics/EventRecorder.h"
#include "core/IniFile.h"
#include "visit/Visit.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

// The recorder's idle time: the last data row expects a view longer than this to count as exactly
// kIdleMs.
constexpr qint64 kIdleMs = 60000;

} // namespace

// The recorder hears a real visit's moments; its clock is the test's.
class TestEventRecorder final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void viewDurations_data();
    void viewDurations();
    void commandArgumentIsCut();
    void visitHasARandomIdAndNoPerson();
    void nothingOutsideAVisit();
    void sectionsAreNamedAsTold();

private:
    // One temporary directory for the whole test object; each Visit takes its CONF.INI path and
    // program folder from it.
    QTemporaryDir m_dir;
    std::unique_ptr<Visit> m_visit;
    std::unique_ptr<EventRecorder> m_recorder;
    QList<AnalyticsEvent> m_events;
    qint64 m_now = 0;

    QList<AnalyticsEvent> ofKind(const QString& kind) const;
};

void TestEventRecorder::init()
{
    m_events.clear();
    // Every test starts from the same clock reading.
    m_now = 1000;
    m_visit =
        std::make_unique<Visit>(IniFile(m_dir.filePath(QStringLiteral("CONF.INI"))), m_dir.path());
    m_recorder = std::make_unique<EventRecorder>(QStringLiteral("Stand 1"), kIdleMs,
                                                 [this](AnalyticsEvent e) { m_events.append(e); });
    m_recorder->setClock([this] { return m_now; });
    m_recorder->listen(*m_visit);
}

// Keeps the events in the order they were recorded.
QList<AnalyticsEvent> TestEventRecorder::ofKind(const QString& kind) const
{
    QList<AnalyticsEvent> found;
    for (const AnalyticsEvent& e : m_events)
        if (e.kind == kind)
            found.append(e);
    return found;
}

void TestEventRecorder::viewDurations_data()
{
    QTest::addColumn<qint64>("shownMs");
    QTest::addColumn<bool>("touched");
    QTest::addColumn<bool>("command");
    QTest::addColumn<qint64>("counted"); // -1: the view does not count

    // Worked rows: 1999 ms with no touch and no command is not counted, 2000 ms is, and 500 ms
    // with a touch or 700 ms with a command count in full. 600000 ms counts as kIdleMs, 60000.
    QTest::newRow("under 2 s, untouched") << qint64(1999) << false << false << qint64(-1);
    QTest::newRow("exactly 2 s") << qint64(2000) << false << false << qint64(2000);
    QTest::newRow("under 2 s, touched") << qint64(500) << true << false << qint64(500);
    QTest::newRow("under 2 s, a command") << qint64(700) << false << true << qint64(700);
    QTest::newRow("past the idle time") << qint64(10 * kIdleMs) << false << false << kIdleMs;
}

void TestEventRecorder::viewDurations()
{
    QFETCH(qint64, shownMs);
    QFETCH(bool, touched);
    QFETCH(bool, command);
    QFETCH(qint64, counted);

    // MENU and SECCION1 are shown at the same reading, so MENU's view lasts 0 ms.
    m_visit->showScreen(QStringLiteral("MENU"), true);
    m_visit->showScreen(QStringLiteral("SECCION1"), true);
    m_visit->showMovie(QStringLiteral("/no/such/movie.swf"));
    // The time is added in two halves so the touch or command falls mid-view: 1999 gives 999 and
    // then 1000.
    m_now += shownMs / 2;
    if (touched)
        m_recorder->touched();
    if (command)
        m_visit->commandReceived(QStringLiteral("IRA"), true, QStringLiteral("MENU"));
    m_now += shownMs - shownMs / 2;
    // Ending the visit closes the open screen and movie views, so their durations run up to this
    // reading.
    m_visit->end(VisitEnd::Exit);

    const QList<AnalyticsEvent> screens = ofKind(QStringLiteral("pantalla"));
    const QList<AnalyticsEvent> movies = ofKind(QStringLiteral("pelicula"));
    // MENU was shown for no time and untouched only when nothing happened.
    QList<AnalyticsEvent> section;
    for (const AnalyticsEvent& e : screens)
        if (e.name == QLatin1String("SECCION1"))
            section.append(e);
    if (counted < 0) {
        QVERIFY(section.isEmpty());
        QVERIFY(movies.isEmpty());
    } else {
        QCOMPARE(section.size(), 1);
        QCOMPARE(section.first().durationMs, counted);
        QCOMPARE(movies.size(), 1);
        QCOMPARE(movies.first().durationMs, counted);
        // The file is recorded as given; it need not exist.
        QCOMPARE(movies.first().file, QStringLiteral("/no/such/movie.swf"));
    }
    const QList<AnalyticsEvent> ends = ofKind(QStringLiteral("fin"));
    QCOMPARE(ends.size(), 1);
    // VisitEnd::Exit is recorded as a "fin" named "salida".
    QCOMPARE(ends.first().name, QStringLiteral("salida"));
}

void TestEventRecorder::commandArgumentIsCut()
{
    m_visit->showScreen(QStringLiteral("MENU"), true);
    // A 4096-character argument: the event keeps only the first 100.
    const QString longText(4096, QLatin1Char('x'));
    m_visit->commandReceived(QStringLiteral("ONPEDIRMASINFO"), true, longText);
    const QList<AnalyticsEvent> commands = ofKind(QStringLiteral("orden"));
    QCOMPARE(commands.size(), 1);
    QCOMPARE(commands.first().name, QStringLiteral("ONPEDIRMASINFO"));
    QCOMPARE(commands.first().detail, longText.left(100));
}

void TestEventRecorder::visitHasARandomIdAndNoPerson()
{
    m_visit->showScreen(QStringLiteral("MENU"), true);
    m_now += 3000;
    m_visit->end(VisitEnd::LeftAlone);
    // The first event is the first visit's "inicio".
    const QString first = m_events.first().visitId;
    m_visit->showScreen(QStringLiteral("MENU"), true);
    m_now += 3000;
    m_visit->end(VisitEnd::Exit);

    QVERIFY(!QUuid(first).isNull());
    // A visit begun after end gets a new id.
    QVERIFY(m_events.last().visitId != first);
    QVERIFY(!QUuid(m_events.last().visitId).isNull());
    // Every field of every event is the visit's, the stand's or the
    // content's: nothing else has a place to go.
    for (const AnalyticsEvent& e : std::as_const(m_events)) {
        QCOMPARE(e.stand, QStringLiteral("Stand 1"));
        QVERIFY(!QUuid(e.id).isNull());
        // Only these kinds are expected, since no movie or command is shown here.
        QVERIFY(QStringList(
                    {QStringLiteral("inicio"), QStringLiteral("pantalla"), QStringLiteral("fin")})
                    .contains(e.kind));
        // No detail holds a '@', the mark of an e-mail address.
        QVERIFY(!e.detail.contains(QLatin1Char('@')));
    }
    // Two visits, two "inicio" events.
    QCOMPARE(ofKind(QStringLiteral("inicio")).size(), 2);
}

void TestEventRecorder::nothingOutsideAVisit()
{
    // INTRO is not part of a visit, so neither it nor the command after it is recorded. Showing
    // MENU starts the visit, and its view is still open, so "inicio" is the only event.
    m_visit->showScreen(QStringLiteral("INTRO"), false);
    m_now += 30000;
    m_visit->commandReceived(QStringLiteral("IRA"), true, QStringLiteral("MENU"));
    m_visit->showScreen(QStringLiteral("MENU"), true);
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().kind, QStringLiteral("inicio"));
}

void TestEventRecorder::sectionsAreNamedAsTold()
{
    QString section = QStringLiteral("MENU");
    // section is read by reference at each call. The first view keeps "MENU" even though it closes
    // after section has changed, so the name is taken when the screen is shown.
    m_recorder->setScreenNaming([&section](const QString& screen) {
        return screen == QLatin1String("MENU") ? section : screen;
    });
    m_visit->showScreen(QStringLiteral("MENU"), true);
    m_now += 3000;
    section = QStringLiteral("OPCION2");
    m_visit->showScreen(QStringLiteral("MENU"), true);
    m_now += 3000;
    m_visit->end(VisitEnd::Exit);
    const QList<AnalyticsEvent> screens = ofKind(QStringLiteral("pantalla"));
    QCOMPARE(screens.size(), 2);
    QCOMPARE(screens[0].name, QStringLiteral("MENU"));
    QCOMPARE(screens[1].name, QStringLiteral("OPCION2"));
}

// The recorder and the Visit need no window, so no GUI application is created.
QTEST_GUILESS_MAIN(TestEventRecorder)
#include "tst_eventrecorder.moc"
