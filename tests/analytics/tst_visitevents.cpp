/*
 * Drives one whole visit through Visit, with an EventRecorder listening to it and an EventWriter
 * on a SQLite file. Every column of every Eventos row is then read back. The test checks the kinds
 * recorded, checks that none of the physician's details appear anywhere, and checks that the stand
 * name does appear. The recorder's clock is a lambda over a local counter, so durations come from
 * the test's own increments rather than wall time. The process globals ProgramFolder, the screens
 * state and CurrentRequest are set before the visit and cleared after it.
 */
#include "analytics/EventRecorder.h"
#include "analytics/EventWriter.h"
#include "core/ConfIni.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "data/CorvanaOrder.h"
#include "data/DmDatos.h"
#include "privacy/ConsentRecords.h"
#include "visit/ScreensState.h"
#include "visit/Visit.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

// A whole visit, with a physician registered and his request stored, through
// the real visit and database: what reaches the table Eventos names no one.
class TestVisitEvents final : public QObject
{
    Q_OBJECT

private slots:
    void aVisitRecordsNoPerson();
};

void TestVisitEvents::aVisitRecordsNoPerson()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // This global is set before anything reads it: ConfIniPath and the Visit below are both given
    // it.
    ProgramFolder = dir.path() + QLatin1Char('/');
    ResetScreensState();
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("DAT")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("KMX")));
    {
        QFile conf(dir.filePath(QStringLiteral("DAT/CONF.INI")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // An INI section with CRLF line ends whose Puesto names the stand. The same name is passed
        // to the recorder and must be found in the rows at the end.
        conf.write("[GENERAL]\r\nPuesto=Estand 7\r\n");
    }
    const QString connection = QStringLiteral("Provider=SQLite;Data Source=%1;")
                                   .arg(dir.filePath(QStringLiteral("KMX/ORDERS.DB")));
    TdmDatos data;
    data.DBconexion().setConnectionString(connection);
    data.OpenDatabase();
    // The consent table is created on the same connection the data object just opened.
    ConsentRecords::createTable(data.DBconexion());
    Visit visit(IniFile(ConfIniPath(ProgramFolder)), ProgramFolder);

    EventWriter writer(connection, 3600000);
    writer.start();
    EventRecorder recorder(QStringLiteral("Estand 7"), 120000,
                           [&writer](AnalyticsEvent e) { writer.add(std::move(e)); });
    qint64 now = 0;
    // With this fake clock, the only time that passes is the increments of now below: 5000, 40000
    // and 3000 ms.
    recorder.setClock([&now] { return now; });
    recorder.listen(visit);

    // ENTRADA is shown with false and the later screens with true. The expected kinds below list
    // no ENTRADA screen.
    visit.showScreen(QStringLiteral("ENTRADA"), false);
    visit.showScreen(QStringLiteral("MENU"), true);
    now += 5000;
    visit.showScreen(QStringLiteral("REGISTRO"), true);
    now += 40000;
    Registration registration;
    registration.physician.nombre = QStringLiteral("Ana");
    registration.physician.apellido1 = QStringLiteral("Pérez");
    registration.physician.email = QStringLiteral("ana.perez@hospital.example");
    registration.physician.especialidad = QStringLiteral("Urología");
    registration.physician.provincia = QStringLiteral("Badajoz");
    registration.physician.firma = QByteArray("\xFF\xD8\xFF\xE0 firma", 11);
    visit.registerPhysician(data, registration);
    visit.showScreen(QStringLiteral("ENVIO"), true);
    now += 3000;
    // A request object sits in the global CurrentRequest only around storeRequest. It is then
    // deleted and reset to null, so no stale pointer stays in the global.
    CurrentRequest = new TCorvanaOrder(&visit);
    QVERIFY(visit.storeRequest(data, {QStringLiteral("Monografía")}));
    delete CurrentRequest;
    CurrentRequest = nullptr;
    // Stopping the writer before the SELECT gets the queued events into Eventos. The query runs on
    // the data object's own connection.
    writer.stop();

    QSqlQuery rows = data.DBconexion().prepare(QStringLiteral("SELECT * FROM Eventos"));
    data.DBconexion().exec(rows);
    QStringList kinds;
    QString everything;
    while (rows.next()) {
        kinds.append(rows.value(QStringLiteral("Tipo")).toString() + QLatin1Char(' ') +
                     rows.value(QStringLiteral("Nombre")).toString());
        // Every column of each row is appended with '|' into one string, so the checks below catch
        // a personal word in any field, not only in Tipo or Nombre.
        for (int i = 0; i < rows.record().count(); ++i)
            everything += rows.value(i).toString() + QLatin1Char('|');
    }
    // Sorting makes the comparison independent of row order. Events with an empty name leave a
    // trailing space, as in "inicio " and "pedido ".
    kinds.sort();
    QCOMPARE(kinds, QStringList({QStringLiteral("fin pedido"), QStringLiteral("inicio "),
                                 QStringLiteral("pantalla ENVIO"), QStringLiteral("pantalla MENU"),
                                 QStringLiteral("pantalla REGISTRO"), QStringLiteral("pedido ")}));
    for (const QString& personal :
         {QStringLiteral("Ana"), QStringLiteral("Pérez"), QStringLiteral("ana.perez"),
          QStringLiteral("hospital.example"), QStringLiteral("firma")})
        QVERIFY2(!everything.contains(personal, Qt::CaseInsensitive), qPrintable(personal));
    QVERIFY(everything.contains(QStringLiteral("Estand 7")));
    // Reset so nothing of this visit stays in the process globals.
    ResetScreensState();
    ProgramFolder.clear();
}

QTEST_GUILESS_MAIN(TestVisitEvents)
#include "tst_visitevents.moc"
