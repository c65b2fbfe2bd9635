/*
 * Runs Visit's use cases against a SQLite database in a temporary folder, which init makes the
 * ProgramFolder. The folder holds a CONF.INI naming kiosk "Estand 7" and a consent text loaded as
 * version 1. The tests cover the visit's start and end signals, registering a physician with his
 * consent record, picking a stored physician, storing a request, and taking references. Visit
 * works through program-wide globals such as PhysicianRegistered, CurrentPhysician, CurrentMenu
 * and CurrentRequest. For that reason init and cleanup both call ResetScreensState and set or
 * clear ProgramFolder around every test.
 */
#include "core/ConfIni.h"
#include "core/CorvanaError.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "data/CorvanaOrder.h"
#include "data/DmDatos.h"
#include "privacy/ConsentRecords.h"
#include "privacy/ConsentText.h"
#include "visit/ScreensState.h"
#include "visit/Visit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The visit's use cases on a real SQLite database, with no screen: what is
// stored, and each moment told once.
class TestVisit final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void moments();
    void registersWithHisConsent_data();
    void registersWithHisConsent();
    void failedStoreRegistersNobody();
    void pickedPhysicianAndHisConsent();
    void storesTheRequestAndEndsTheVisit();
    void requestOfAnUnknownPhysician();
    void referencesFromTheMovie();
    void confIsReadOnce();

private:
    // QVERIFY inside this void helper only returns from the helper, so the calling test carries on
    // after a failed write.
    void write(const QString& name, const QByteArray& bytes);
    static TRegistroKMX ana();
    QStringList orders() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TdmDatos> m_data;
    std::unique_ptr<Visit> m_visit;
    std::optional<ConsentText> m_consent;
};

void TestVisit::write(const QString& name, const QByteArray& bytes)
{
    // Creates the parent folders first, so names like "DAT/CONF.INI" can be written into a fresh
    // folder.
    QVERIFY(QDir().mkpath(QFileInfo(m_dir->filePath(name)).path()));
    QFile file(m_dir->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void TestVisit::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The trailing slash matters: ConfIniPath and Visit are handed ProgramFolder as a prefix.
    ProgramFolder = m_dir->path() + QLatin1Char('/');
    ResetScreensState();
    // Sets the kiosk name that the consent records are expected to carry.
    write(QStringLiteral("DAT/CONF.INI"), "[GENERAL]\r\nKiosco=Estand 7\r\n");
    write(QStringLiteral("consent.txt"), "Sus datos se tratan para enviarle lo que pide.");
    // Version "1" and this text's hash are what registersWithHisConsent expects in the stored
    // consent record.
    m_consent = ConsentText::load(m_dir->filePath(QStringLiteral("consent.txt")),
                                  QStringLiteral("1"), ConsentText::kDefaultAcceptWording,
                                  QStringLiteral("Deseo recibir novedades"));
    // The KMX folder must exist before the database file inside it is opened.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("KMX")));
    m_data = std::make_unique<TdmDatos>();
    m_data->DBconexion().setConnectionString(
        QStringLiteral("Provider=SQLite;Data Source=%1;")
            .arg(m_dir->filePath(QStringLiteral("KMX/ORDERS.DB"))));
    m_data->OpenDatabase();
    // The consent table is created here, before any test registers a physician.
    ConsentRecords::createTable(m_data->DBconexion());
    // Visit gets CONF.INI at construction; confIsReadOnce relies on its values being kept from
    // here on.
    m_visit = std::make_unique<Visit>(IniFile(ConfIniPath(ProgramFolder)), ProgramFolder);
}

void TestVisit::cleanup()
{
    // Teardown runs in dependency order: the visit goes before the data module, and ProgramFolder
    // is cleared before the temporary folder is deleted.
    m_visit.reset();
    m_data.reset();
    m_consent.reset();
    ResetScreensState();
    ProgramFolder.clear();
    m_dir.reset();
}

TRegistroKMX TestVisit::ana()
{
    TRegistroKMX physician;
    physician.nombre = QStringLiteral("Ana");
    physician.apellido1 = QStringLiteral("Pérez");
    physician.email = QStringLiteral("ana@x.es");
    physician.especialidad = QStringLiteral("Urología");
    physician.nEspecialidad = 3;
    physician.provincia = QStringLiteral("Badajoz");
    physician.nProvincia = 2;
    // The explicit length of 11 keeps every byte of the literal in the signature.
    physician.firma = QByteArray("\xFF\xD8\xFF\xE0 firma", 11);
    return physician;
}

// Returns the stored order texts in insertion order, sorted by IdOrder.
QStringList TestVisit::orders() const
{
    QStringList texts;
    QSqlQuery query =
        m_data->DBconexion().prepare(QStringLiteral("SELECT Pedido FROM Orders ORDER BY IdOrder"));
    m_data->DBconexion().exec(query);
    while (query.next())
        texts.append(query.value(0).toString());
    return texts;
}

void TestVisit::moments()
{
    QSignalSpy started(m_visit.get(), &Visit::visitStarted);
    QSignalSpy shown(m_visit.get(), &Visit::screenShown);
    QSignalSpy ended(m_visit.get(), &Visit::visitEnded);
    QSignalSpy alone(m_visit.get(), &Visit::nobodyAtStand);

    // The intro is no visit; the first screen after it starts one.
    m_visit->showScreen(QStringLiteral("ENTRADA"), false);
    QCOMPARE(started.size(), 0);
    m_visit->showScreen(QStringLiteral("MENU"), true);
    m_visit->showScreen(QStringLiteral("REGISTRO"), true);
    QCOMPARE(started.size(), 1);
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(1).at(0).toString(), QStringLiteral("MENU"));
    QVERIFY(m_visit->isRunning());

    PhysicianRegistered = true;
    CurrentMenu = QStringLiteral("OPCION2");
    // leftAlone ends the visit as LeftAlone, emits nobodyAtStand, clears the registration and
    // returns CurrentMenu to "MENU".
    m_visit->leftAlone();
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.at(0).at(0).value<VisitEnd>(), VisitEnd::LeftAlone);
    QCOMPARE(alone.size(), 1);
    QVERIFY(!PhysicianRegistered);
    QCOMPARE(CurrentMenu, QStringLiteral("MENU"));

    // Ending what is over already tells nothing again.
    m_visit->end(VisitEnd::Exit);
    QCOMPARE(ended.size(), 1);
    // A screen shown after the end starts a second visit, which can then end normally.
    m_visit->showScreen(QStringLiteral("MENU"), true);
    QCOMPARE(started.size(), 2);
    m_visit->end(VisitEnd::Exit);
    QCOMPARE(ended.size(), 2);
    QCOMPARE(ended.at(1).at(0).value<VisitEnd>(), VisitEnd::Exit);
}

void TestVisit::registersWithHisConsent_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("communications");
    QTest::addColumn<QString>("next");
    // registerPhysician returns the next screen: "MENU" normally, "ENVIO" when a cancelled
    // registration is resumed on the way to sending. Either way it clears RegistrationCancelled.
    QTest::newRow("registration first") << false << false << "MENU";
    QTest::newRow("asked for on the way to sending") << true << true << "ENVIO";
}

void TestVisit::registersWithHisConsent()
{
    QFETCH(bool, cancelled);
    QFETCH(bool, communications);
    QFETCH(QString, next);
    RegistrationCancelled = cancelled;
    Registration registration;
    registration.physician = ana();
    registration.consent = &*m_consent;
    registration.communications = communications;
    // Gives a one-second margin before the call, so the recorded moment must fall between this and
    // now.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    QCOMPARE(m_visit->registerPhysician(*m_data, registration), next);

    QVERIFY(PhysicianRegistered);
    QVERIFY(!RegistrationCancelled);
    QCOMPARE(CurrentPhysician.email, QStringLiteral("ana@x.es"));
    const std::optional<TRegistroKMX> stored = m_data->ReadUser(m_data->CurrentUserId());
    QVERIFY(stored);
    QCOMPARE(stored->nombre, QStringLiteral("Ana"));
    QCOMPARE(stored->apellido1, QStringLiteral("Pérez"));
    QCOMPARE(stored->especialidad, QStringLiteral("Urología"));
    QCOMPARE(stored->provincia, QStringLiteral("Badajoz"));
    QCOMPARE(stored->firma, registration.physician.firma);
    const QList<ConsentRecord> records =
        ConsentRecords(m_data->DBconexion()).forUser(m_data->CurrentUserId());
    QCOMPARE(records.size(), 1);
    const ConsentRecord& r = records[0];
    QCOMPARE(r.version, QStringLiteral("1"));
    QCOMPARE(r.hash, m_consent->hash());
    QCOMPARE(r.kiosk, QStringLiteral("Estand 7"));
    QCOMPARE(r.communications, communications);
    QVERIFY(r.moment >= before && r.moment <= QDateTime::currentDateTimeUtc());
    // The consent moment is kept in UTC.
    QCOMPARE(r.moment.timeSpec(), Qt::UTC);

    // The same acceptance standing: nothing new is recorded.
    registration.pickedUserId = m_data->CurrentUserId();
    registration.standingConsent = records[0];
    m_visit->registerPhysician(*m_data, registration);
    QCOMPARE(ConsentRecords(m_data->DBconexion()).forUser(m_data->CurrentUserId()).size(), 1);
}

void TestVisit::failedStoreRegistersNobody()
{
    // With the connection closed, storing fails and registerPhysician throws a CorvanaError.
    m_data->DBconexion().close();
    Registration registration;
    registration.physician = ana();
    registration.consent = &*m_consent;
    QVERIFY_THROWS_EXCEPTION(CorvanaError, m_visit->registerPhysician(*m_data, registration));
    // Kept in memory, but not registered.
    QCOMPARE(CurrentPhysician.email, QStringLiteral("ana@x.es"));
    QVERIFY(!PhysicianRegistered);
}

void TestVisit::pickedPhysicianAndHisConsent()
{
    Registration registration;
    registration.physician = ana();
    registration.consent = &*m_consent;
    m_visit->registerPhysician(*m_data, registration);
    const int id = m_data->CurrentUserId();

    // The same consent version as at registration gives a standing acceptance and no change.
    std::optional<PickedPhysician> picked = m_visit->takePicked(*m_data, id, &*m_consent);
    QVERIFY(picked);
    QCOMPARE(picked->physician.email, QStringLiteral("ana@x.es"));
    QVERIFY(picked->standingConsent);
    QVERIFY(!picked->consentChanged);

    // Another version of the text: he must read and accept it again.
    const ConsentText newer =
        ConsentText::load(m_dir->filePath(QStringLiteral("consent.txt")), QStringLiteral("2"),
                          ConsentText::kDefaultAcceptWording, QString());
    // With version "2" the old acceptance no longer stands; an unknown id gives no physician at
    // all.
    picked = m_visit->takePicked(*m_data, id, &newer);
    QVERIFY(picked && !picked->standingConsent && picked->consentChanged);
    QVERIFY(!m_visit->takePicked(*m_data, id + 100, &newer));
}

void TestVisit::storesTheRequestAndEndsTheVisit()
{
    Registration registration;
    registration.physician = ana();
    // No consent is set here; the registration is only needed so that storeRequest finds a
    // registered physician.
    m_visit->registerPhysician(*m_data, registration);
    // CurrentRequest is a global. The test deletes it and nulls it at the end so that no later
    // test sees a dangling pointer.
    CurrentRequest = new TCorvanaOrder(m_visit.get());
    CurrentRequest->AddReferences(QStringLiteral("3"));
    QSignalSpy stored(m_visit.get(), &Visit::requestStored);
    QSignalSpy ended(m_visit.get(), &Visit::visitEnded);

    const QStringList texts{QStringLiteral("**MonoGrafía de Verolax**"),
                            QStringLiteral("Referencia 3")};
    // Each text becomes one Orders row. requestStored fires once, carrying 2, and the visit ends
    // as Sent.
    QVERIFY(m_visit->storeRequest(*m_data, texts));
    QCOMPARE(orders(), texts);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).at(0).toInt(), 2);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.at(0).at(0).value<VisitEnd>(), VisitEnd::Sent);
    // The next physician registers afresh and chooses his own references.
    QVERIFY(!PhysicianRegistered);
    QVERIFY(CurrentRequest->pedido().isEmpty());
    delete CurrentRequest;
    CurrentRequest = nullptr;
}

void TestVisit::requestOfAnUnknownPhysician()
{
    // This physician is set in memory but was never registered, so storeRequest refuses: it stores
    // nothing and emits nothing.
    CurrentPhysician = ana();
    QSignalSpy stored(m_visit.get(), &Visit::requestStored);
    QSignalSpy ended(m_visit.get(), &Visit::visitEnded);
    QVERIFY(!m_visit->storeRequest(*m_data, {QStringLiteral("Referencia 1")}));
    QVERIFY(orders().isEmpty());
    QCOMPARE(stored.size(), 0);
    QCOMPARE(ended.size(), 0);
}

void TestVisit::referencesFromTheMovie()
{
    TCorvanaOrder request;
    QSignalSpy started(m_visit.get(), &Visit::visitStarted);
    // "undefined" adds no reference and starts no visit.
    m_visit->addReferences(request, QStringLiteral("undefined"));
    QVERIFY(request.pedido().isEmpty());
    QCOMPARE(started.size(), 0);
    // Spaces are trimmed, the duplicate 3 is dropped and the references come out ascending. Adding
    // them starts a visit.
    m_visit->addReferences(request, QStringLiteral("3, 1,3"));
    QCOMPARE(request.pedido(), (QStringList{"1", "3"}));
    QCOMPARE(started.size(), 1);
}

void TestVisit::confIsReadOnce()
{
    // The file changed under a running kiosk: the visit keeps what it read.
    write(QStringLiteral("DAT/CONF.INI"), "[GENERAL]\r\nKiosco=Otro\r\n");
    Registration registration;
    registration.physician = ana();
    registration.consent = &*m_consent;
    m_visit->registerPhysician(*m_data, registration);
    const QList<ConsentRecord> records =
        ConsentRecords(m_data->DBconexion()).forUser(m_data->CurrentUserId());
    // value(0) gives a default record when the list is empty, so a missing record fails the
    // comparison instead of crashing.
    QCOMPARE(records.value(0).kiosk, QStringLiteral("Estand 7"));
}

QTEST_GUILESS_MAIN(TestVisit)
#include "tst_visit.moc"
