/*
 * Checks VisitReport's tables against a fixture built once in initTestCase: fifteen visits, each a
 * chain of events one second apart, stored in one call. figures compares each named table cell by
 * cell as strings, with kHidden standing for a count the report hides. periodAndStand narrows the
 * scope by dates and stand. csvReadBack and htmlIsOneSpanishPage check the files ReportWriter
 * produces from the same tables. The database objects live for the whole run and are released in
 * cleanupTestCase, connection first.
 */
#include "analytics/EventStore.h"
#include "analytics/ReportWriter.h"
#include "analytics/VisitReport.h"
#include "data/Database.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

using Row = QVariantList;
// The text a hidden count shows as. Like every expected cell, it is compared through its string
// form.
const QVariant kHidden = QStringLiteral("<5");

} // namespace

// The report's figures on a fixture counted by hand: 15 visits over three
// days on two stands.
class TestVisitReport final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void figures_data();
    void figures();
    void periodAndStand();
    void csvReadBack();
    void htmlIsOneSpanishPage();

private:
    void visit(const QString& stand, const QString& day, int hour, int number,
               const QList<std::pair<QString, qint64>>& screens, bool request);
    ReportTable table(const QString& name, const ReportScope& scope = {});

    // Held by pointer so initTestCase can build them and cleanupTestCase can drop them in a chosen
    // order.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Database> m_database;
    // Every event of the fixture, gathered by visit() and written in a single store call.
    QList<AnalyticsEvent> m_events;
};

void TestVisitReport::visit(const QString& stand, const QString& day, int hour, int number,
                            const QList<std::pair<QString, qint64>>& screens, bool request)
{
    // One visit id is shared by all of the visit's events; each event still gets its own id.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    int second = 0;
    const auto add = [&](const QString& kind, const QString& name, const QString& file, qint64 ms) {
        AnalyticsEvent e;
        e.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        e.visitId = id;
        e.stand = stand;
        // The time is the day, then the hour, the visit number as minutes and a running counter as
        // seconds. For example, visit 3 at hour 10 gives 10:03:00, 10:03:01 and so on. Visits
        // therefore never overlap, and each visit's events keep their order.
        e.when = QStringLiteral("%1 %2:%3:%4")
                     .arg(day)
                     .arg(hour, 2, 10, QLatin1Char('0'))
                     .arg(number, 2, 10, QLatin1Char('0'))
                     .arg(second++, 2, 10, QLatin1Char('0'));
        e.kind = kind;
        e.name = name;
        e.file = file;
        e.durationMs = ms;
        m_events.append(e);
    };
    // A duration of -1 marks events with none: start, request and end.
    add(QStringLiteral("inicio"), {}, {}, -1);
    for (const auto& [screen, ms] : screens) {
        // A SECCION1 screen adds a pelicula event for a fixed movie file, with the same duration,
        // just before its pantalla event. That is where the Película row of tiempos comes from.
        if (screen == QLatin1String("SECCION1"))
            add(QStringLiteral("pelicula"), screen, QStringLiteral("/p/a.swf"), ms);
        add(QStringLiteral("pantalla"), screen, {}, ms);
    }
    if (request)
        add(QStringLiteral("pedido"), {}, {}, -1);
    // The end event's name records how the visit ended: pedido after a request, salida otherwise.
    add(QStringLiteral("fin"), request ? QStringLiteral("pedido") : QStringLiteral("salida"), {},
        -1);
}

void TestVisitReport::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY(m_db->isValid());
    m_database = std::make_unique<Database>();
    m_database->setConnectionString(m_db->connectionString());
    m_database->open();
    EventStore store(*m_database);
    store.ensureTable();
    // Every visit sees MENU for 10 s, which gives MENU 15 visits with 10.0 both as median and as
    // 90th percentile.
    const std::pair<QString, qint64> menu{QStringLiteral("MENU"), 10000};
    // 4 May, stand A, 10 h: six visits, five see the section for 2..10 s.
    visit(QStringLiteral("A"), QStringLiteral("2026-05-04"), 10, 0, {menu}, false);
    // Visits 1 to 5 follow visit 0 in the same hour, and their section durations are 2000 * i ms.
    for (int i = 1; i <= 5; ++i)
        visit(QStringLiteral("A"), QStringLiteral("2026-05-04"), 10, i,
              {menu, {QStringLiteral("SECCION1"), 2000 * i}}, false);
    // 5 May, stand A, 11 h: seven visits, one registers and asks.
    for (int i = 0; i < 6; ++i)
        visit(QStringLiteral("A"), QStringLiteral("2026-05-05"), 11, i, {menu}, false);
    // This is the only visit with REGISTRO and a request, so Registro, Petición enviada and the
    // REGISTRO times row each count one, and all are hidden.
    visit(QStringLiteral("A"), QStringLiteral("2026-05-05"), 11, 6,
          {menu, {QStringLiteral("REGISTRO"), 30000}}, true);
    // 6 May, stand B, 16 h: two visits.
    for (int i = 0; i < 2; ++i)
        visit(QStringLiteral("B"), QStringLiteral("2026-05-06"), 16, i, {menu}, false);
    // All fixture events go in one call; the tests read them back only through VisitReport.
    store.store(m_events);
}

void TestVisitReport::cleanupTestCase()
{
    m_database.reset();
    m_db.reset();
}

// A fresh report is built for each lookup. An unknown name returns an empty table, which then
// fails the row-count comparison.
ReportTable TestVisitReport::table(const QString& name, const ReportScope& scope)
{
    for (const ReportTable& t : VisitReport(*m_database, scope).tables())
        if (t.name == name)
            return t;
    return {};
}

void TestVisitReport::figures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<Row>>("rows");

    // 2 visits on 6 May are hidden; 6 on 4 May too, or 15 - 7 - 6 would
    // give them back.
    QTest::newRow("visits per day") << QStringLiteral("visitas_por_dia")
                                    << QList<Row>{{QStringLiteral("2026-05-04"), kHidden},
                                                  {QStringLiteral("2026-05-05"), 7},
                                                  {QStringLiteral("2026-05-06"), kHidden}};
    // Per hour, the 6 at hour 10 and the 7 at hour 11 show; only the 2 at hour 16 is expected
    // hidden.
    QTest::newRow("day by hour")
        << QStringLiteral("visitas_por_hora")
        << QList<Row>{{QStringLiteral("2026-05-04"), QStringLiteral("10"), 6},
                      {QStringLiteral("2026-05-05"), QStringLiteral("11"), 7},
                      {QStringLiteral("2026-05-06"), QStringLiteral("16"), kHidden}};
    // All 15 visits reach the menu and 5 reach a section. The single registration and the single
    // request fall under the hidden marker.
    QTest::newRow("funnel") << QStringLiteral("embudo")
                            << QList<Row>{{QStringLiteral("Visitas"), 15},
                                          {QStringLiteral("Menú"), 15},
                                          {QStringLiteral("Una sección"), 5},
                                          {QStringLiteral("Registro"), kHidden},
                                          {QStringLiteral("Petición enviada"), kHidden}};
    // Section: 2, 4, 6, 8, 10 s: the median is the 3rd, the 90th percentile the 5th.
    QTest::newRow("times")
        << QStringLiteral("tiempos")
        << QList<Row>{
               {QStringLiteral("Pantalla"), QStringLiteral("MENU"), 15, 10.0, 10.0},
               {QStringLiteral("Pantalla"), QStringLiteral("REGISTRO"), kHidden, kHidden, kHidden},
               {QStringLiteral("Pantalla"), QStringLiteral("SECCION1"), 5, 6.0, 10.0},
               {QStringLiteral("Película"), QStringLiteral("/p/a.swf"), 5, 6.0, 10.0}};
    // MENU 9, SECCION1 5, REGISTRO 1: the 5 goes with the 1.
    QTest::newRow("ends") << QStringLiteral("fin_de_visita")
                          << QList<Row>{{QStringLiteral("MENU"), 9},
                                        {QStringLiteral("SECCION1"), kHidden},
                                        {QStringLiteral("REGISTRO"), kHidden}};
    // Both value columns are expected hidden for both stands, A's 13 visits as well as B's 2.
    QTest::newRow("stands") << QStringLiteral("puestos")
                            << QList<Row>{{QStringLiteral("A"), kHidden, kHidden},
                                          {QStringLiteral("B"), kHidden, kHidden}};
}

void TestVisitReport::figures()
{
    QFETCH(QString, name);
    QFETCH(QList<Row>, rows);
    // The row count is checked before indexing, so a missing or short table fails cleanly. Cells
    // are compared as strings, so ints, doubles and the hidden marker compare alike, and a failure
    // names the row, the column and the value found.
    const ReportTable found = table(name);
    QCOMPARE(found.rows.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        for (qsizetype j = 0; j < rows[i].size(); ++j)
            QVERIFY2(found.rows[i][j].toString() == rows[i][j].toString(),
                     qPrintable(QStringLiteral("row %1 column %2: %3")
                                    .arg(i)
                                    .arg(j)
                                    .arg(found.rows[i][j].toString())));
}

void TestVisitReport::periodAndStand()
{
    // The scope runs from the second day to the third, for stand A. The third day holds only stand
    // B's visits, so one row remains whichever way the end date is taken.
    const ReportTable days = table(QStringLiteral("visitas_por_dia"),
                                   {QDate(2026, 5, 5), QDate(2026, 5, 6), QStringLiteral("A")});
    QCOMPARE(days.rows.size(), 1);
    // The seven visits of stand A's second day show as a plain count.
    QCOMPARE(days.rows[0][1].toLongLong(), 7);
}

void TestVisitReport::csvReadBack()
{
    QTemporaryDir dir;
    // Each table is written to its own file named after the table, in the temporary folder.
    ReportWriter::csv(VisitReport(*m_database, {}).tables(), dir.path());
    QFile days(dir.filePath(QStringLiteral("visitas_por_dia.csv")));
    QVERIFY(days.open(QIODevice::ReadOnly));
    const QByteArray bytes = days.readAll();
    // The file opens with the UTF-8 byte order mark, hence the mid(3) before decoding.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Fields are separated by semicolons and lines end in CRLF. The final CRLF leaves an empty
    // last element after the split.
    QCOMPARE(
        QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n")),
        QStringList({QStringLiteral("Día;Visitas"), QStringLiteral("2026-05-04;<5"),
                     QStringLiteral("2026-05-05;7"), QStringLiteral("2026-05-06;<5"), QString()}));
    QFile times(dir.filePath(QStringLiteral("tiempos.csv")));
    QVERIFY(times.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(times.readAll().mid(3)).split(QStringLiteral("\r\n"));
    // Decimals are written with a comma, so 6.0 and 10.0 come out as 6,0 and 10,0.
    QVERIFY(lines.contains(QStringLiteral("Pantalla;SECCION1;5;6,0;10,0")));
}

void TestVisitReport::htmlIsOneSpanishPage()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("informe.html"));
    ReportWriter::html(VisitReport(*m_database, {}).tables(), {}, file);
    QFile page(file);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    QVERIFY(text.contains(QStringLiteral("<html lang=\"es\">")));
    QVERIFY(text.contains(QStringLiteral("<svg")));
    // Dates in the page are written day first, with slashes.
    QVERIFY(text.contains(QStringLiteral("05/05/2026")));
    // The hidden marker appears HTML-escaped.
    QVERIFY(text.contains(QStringLiteral("&lt;5")));
    QVERIFY(!text.contains(QStringLiteral("<script")));
    QVERIFY(!text.contains(QStringLiteral("http://")) ||
            text.count(QStringLiteral("http://")) == text.count(QStringLiteral("xmlns=\"http")));
}

QTEST_GUILESS_MAIN(TestVisitReport)
#include "tst_visitreport.moc"
