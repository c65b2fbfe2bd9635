/*
 * Exercises DataSetDispatchSource against a real database, SQLite or a PostgreSQL test server.
 * init builds a TestDatabase for each test and, on PostgreSQL, an Orders table whose Enviado
 * column is text. It also opens a Database that the helpers use to insert and inspect rows outside
 * any dispatcher. dispatcher() gives each dispatcher its own TdmDatos connection and source, so
 * two of them compete for one physician as two kiosks would. The tests cover how stored yes/no
 * forms are read and marked, how claims are held, expired and taken over, and a claim that
 * outlives a terminated server session.
 */
#include "core/CorvanaError.h"
#include "data/Database.h"
#include "data/DmDatos.h"
#include "data/SqlDataSet.h"
#include "data/YesNo.h"
#include "mail/DataSetDispatchSource.h"

#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

// The dispatcher's claims and marks on a real database (SQLite, or the
// PostgreSQL test server), with two dispatchers as two connections.
class TestDataSetDispatchSource final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void markSentMatchesEveryStoredForm_data();
    void markSentMatchesEveryStoredForm();
    void claimHeldAgainstOtherDispatchers();
    void claimOutlivesALostSession();

private:
    // A dispatcher: its own connection, data sets and source.
    struct Dispatcher
    {
        // Declared before source, so source, which refers to this object's connection and data
        // sets, is destroyed first.
        std::unique_ptr<TdmDatos> dm;
        std::unique_ptr<DataSetDispatchSource> source;
    };
    Dispatcher dispatcher() const;
    qint64 addPhysician(const QString& email);
    qint64 addOrder(qint64 physician, const QString& enviado);
    QVariant enviado(qint64 order);
    QDateTime fecha(qint64 order);

    // m_db owns the test database; m_database is a separate connection for seeding and reading
    // rows, and cleanup resets it before m_db.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Database> m_database;
};

void TestDataSetDispatchSource::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), "no test database (is the PostgreSQL fixture running?)");
    // Only on PostgreSQL is Orders created here with Enviado as TEXT, so that each quoted form in
    // the data rows is stored exactly as written.
    if (TestDatabase::isPostgres()) {
        // A database brought over from another tool, which kept yes/no as
        // text: the forms below are stored as written.
        QSqlDatabase direct = m_db->direct(QStringLiteral("setup"));
        QSqlQuery create(direct);
        QVERIFY(create.exec(QStringLiteral("CREATE TABLE Orders (IdOrder SERIAL PRIMARY KEY, "
                                           "idUsuario INTEGER, Pedido TEXT, Enviado TEXT, "
                                           "Fecha TIMESTAMP)")));
        // The connection is closed and every QSqlDatabase copy dropped before removeDatabase; Qt
        // warns when a connection still in use is removed.
        direct.close();
        direct = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    }
    // Opened only after the table exists, so the helpers and dispatchers all see the same schema.
    m_database = std::make_unique<Database>();
    m_database->setConnectionString(m_db->connectionString());
    m_database->open();
}

void TestDataSetDispatchSource::cleanup()
{
    m_database.reset();
    m_db.reset();
}

TestDataSetDispatchSource::Dispatcher TestDataSetDispatchSource::dispatcher() const
{
    Dispatcher d;
    d.dm = std::make_unique<TdmDatos>();
    d.dm->DBconexion().setConnectionString(m_db->connectionString());
    d.dm->DBconexion().setBusyTimeout(200);
    d.dm->OpenDatabase();
    // The source works through dm's connection and its dbUsuarios and dbPedidos data sets, so dm
    // must outlive it.
    d.source = std::make_unique<DataSetDispatchSource>(d.dm->DBconexion(), *d.dm->dbUsuarios(),
                                                       *d.dm->dbPedidos());
    return d;
}

qint64 TestDataSetDispatchSource::addPhysician(const QString& email)
{
    // RETURNING hands back the new id; -1 means no row came back.
    QSqlQuery insert = m_database->prepare(QStringLiteral(
        "INSERT INTO Usuarios (Nombre, Apellido1, Email) VALUES ('Ana', 'Gil', ?) RETURNING "
        "IdUsuario"));
    insert.addBindValue(email);
    m_database->exec(insert);
    return insert.next() ? insert.value(0).toLongLong() : -1;
}

qint64 TestDataSetDispatchSource::addOrder(qint64 physician, const QString& enviado)
{
    // The Enviado form is spliced into the SQL rather than bound, so literals such as NULL, 0.0 or
    // 'sí' are stored as the database takes them; only the physician is bound.
    QSqlQuery insert = m_database->prepare(
        QStringLiteral("INSERT INTO Orders (idUsuario, Pedido, Enviado) VALUES (?, 'Ref', %1) "
                       "RETURNING IdOrder")
            .arg(enviado));
    insert.addBindValue(physician);
    m_database->exec(insert);
    return insert.next() ? insert.value(0).toLongLong() : -1;
}

QVariant TestDataSetDispatchSource::enviado(qint64 order)
{
    QSqlQuery query =
        m_database->prepare(QStringLiteral("SELECT Enviado FROM Orders WHERE IdOrder = ?"));
    query.addBindValue(order);
    m_database->exec(query);
    // An invalid QVariant when the order is not found.
    return query.next() ? query.value(0) : QVariant();
}

QDateTime TestDataSetDispatchSource::fecha(qint64 order)
{
    QSqlQuery query =
        m_database->prepare(QStringLiteral("SELECT Fecha FROM Orders WHERE IdOrder = ?"));
    query.addBindValue(order);
    m_database->exec(query);
    return query.next() ? query.value(0).toDateTime() : QDateTime();
}

void TestDataSetDispatchSource::markSentMatchesEveryStoredForm_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("sent");
    // Pending forms: NULL, numeric zeros and several spellings and cases of false or no. Sent
    // forms: non-zero numbers, including -1, and true or yes spellings, some with accents.
    for (const char* pending :
         {"NULL", "0", "0.0", "'false'", "'FALSE'", "'no'", "'No'", "''", "'f'", "'n'", "'falso'"})
        QTest::newRow(pending) << QString::fromLatin1(pending) << false;
    for (const char* sent : {"1", "-1", "'true'", "'True'", "'yes'", "'sí'", "'SÍ'"})
        QTest::newRow(sent) << QString::fromUtf8(sent) << true;
}

void TestDataSetDispatchSource::markSentMatchesEveryStoredForm()
{
    QFETCH(QString, stored);
    QFETCH(bool, sent);
    const qint64 physician = addPhysician(QStringLiteral("ana@hospital.example"));
    const qint64 order = addOrder(physician, stored);
    Dispatcher d = dispatcher();

    // The dispatcher and the grid read the stored form alike.
    const std::optional<PhysicianRequest> request = d.source->SelectPhysician(0);
    QVERIFY(request);
    QCOMPARE(request->orders.size(), 1);
    QCOMPARE(request->orders[0].enviado, sent);
    QCOMPARE(d.dm->dbPedidos()->value(QStringLiteral("Enviado")).toBool(), sent);

    // A minute in the past, so a stored Fecha cannot equal it by chance; the checks compare whole
    // seconds only.
    const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
    if (sent) {
        // Asked to mark an order that is not pending: it says so, loudly.
        const QVariant before = enviado(order);
        QVERIFY_THROWS_EXCEPTION(CorvanaError, d.source->MarkSent({order}, when));
        QCOMPARE(enviado(order), before);
        QVERIFY(!fecha(order).isValid());
        return;
    }
    // A pending order gets a yes form in Enviado and when in Fecha.
    d.source->MarkSent({order}, when);
    QVERIFY(YesNo::isYes(enviado(order)));
    QCOMPARE(fecha(order).toSecsSinceEpoch(), when.toSecsSinceEpoch());
    // Marked already: a second mark updates nothing and fails.
    QVERIFY_THROWS_EXCEPTION(CorvanaError, d.source->MarkSent({order}, when.addSecs(5)));
    QCOMPARE(fecha(order).toSecsSinceEpoch(), when.toSecsSinceEpoch());
}

void TestDataSetDispatchSource::claimHeldAgainstOtherDispatchers()
{
    const QString email = QStringLiteral("ana@hospital.example");
    const qint64 physician = addPhysician(email);
    const qint64 order = addOrder(physician, QStringLiteral("NULL"));
    Dispatcher a = dispatcher();
    Dispatcher b = dispatcher();

    // A claims the physician first; B's select then returns nothing while A's claim is live.
    QVERIFY(a.source->SelectPhysician(0));
    // Held with an order pending: left to A, and named.
    QVERIFY(!b.source->SelectPhysician(0));
    QCOMPARE(b.source->PhysicianEmail(0), email);
    // The claim holds no lock: a kiosk registers meanwhile.
    QVERIFY(addPhysician(QStringLiteral("otro@hospital.example")) > 0);
    // Inserting another physician did not disturb A's claim, which confirms because it holds no
    // lock.
    QVERIFY(a.source->ConfirmClaim());
    const QDateTime when = QDateTime::currentDateTime();
    a.source->MarkSent({order}, when);
    // Nothing pending any more: B has nothing to do, and A's claim stays A's.
    const std::optional<PhysicianRequest> done = b.source->SelectPhysician(0);
    QVERIFY(done && done->orders.isEmpty());
    b.source->ReleasePhysician();
    QVERIFY(a.source->ConfirmClaim());

    // A's claim ran out and B took him: A neither mails nor marks any more.
    const qint64 later = addOrder(physician, QStringLiteral("NULL"));
    // Setting Hasta to 0 on every EnviosEnCurso row expires all claims. B then takes the physician
    // and sees both orders, the marked one and the new pending one.
    QSqlQuery expire = m_database->prepare(QStringLiteral("UPDATE EnviosEnCurso SET Hasta = 0"));
    m_database->exec(expire);
    const std::optional<PhysicianRequest> taken = b.source->SelectPhysician(0);
    QVERIFY(taken);
    QCOMPARE(taken->orders.size(), 2);
    // A's mark must throw a CorvanaError whose message begins with the taken-by-another-dispatch
    // text, and the order must stay pending.
    try {
        a.source->MarkSent({later}, when);
        QFAIL("marked under a claim another dispatcher holds");
    } catch (const CorvanaError& error) {
        QVERIFY2(error.message().startsWith(QStringLiteral("Otro envío ha tomado a este médico")),
                 qPrintable(error.message()));
    }
    QVERIFY(!YesNo::isYes(enviado(later)));
    // A can no longer confirm; after A releases, B's mark goes through.
    QVERIFY(!a.source->ConfirmClaim());
    a.source->ReleasePhysician();
    b.source->MarkSent({later}, when);
    QVERIFY(YesNo::isYes(enviado(later)));
}

void TestDataSetDispatchSource::claimOutlivesALostSession()
{
    // SQLite has no server session to terminate.
    if (!TestDatabase::isPostgres())
        QSKIP("a server session to end");
    const qint64 physician = addPhysician(QStringLiteral("ana@hospital.example"));
    const qint64 order = addOrder(physician, QStringLiteral("NULL"));
    Dispatcher a = dispatcher();
    Dispatcher b = dispatcher();
    QVERIFY(a.source->SelectPhysician(0));

    // The server ends A's session while his mail goes.
    QSqlQuery pid(a.dm->DBconexion().handle());
    QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
    QSqlQuery kill = m_database->prepare(QStringLiteral("SELECT pg_terminate_backend(?)"));
    kill.addBindValue(pid.value(0));
    m_database->exec(kill);

    // B still finds him held: the claim is not the session's.
    QVERIFY(!b.source->SelectPhysician(0));
    // A's mark goes through on a new session, under the claim he still holds.
    a.source->MarkSent({order}, QDateTime::currentDateTime());
    QVERIFY(YesNo::isYes(enviado(order)));
    a.source->ReleasePhysician();
    // Once A releases, B can select the physician again and sees the single order, already marked.
    const std::optional<PhysicianRequest> after = b.source->SelectPhysician(0);
    QVERIFY(after);
    QCOMPARE(after->orders.size(), 1);
    QVERIFY(after->orders[0].enviado);
}

QTEST_GUILESS_MAIN(TestDataSetDispatchSource)
#include "tst_datasetdispatchsource.moc"
