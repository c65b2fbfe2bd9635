/*
 * Checks the module's users and orders data sets, SaveUser, locate, record numbers, the item
 * models and the Database class on a TestDatabase, either SQLite or PostgreSQL. init makes a fresh
 * database and opens the module's connection so the tables exist. seed then inserts four
 * physicians, their orders and one signature with raw SQL, and init calls OpenDatabase so the data
 * sets read those rows. m_ids keeps the seed keys in insertion order. Tests move the users cursor,
 * edit through SqlDataSet or write behind its back through m_db->direct connections, then check
 * the data set and fresh queries.
 */
#include "core/CorvanaError.h"
#include "data/DataSetModel.h"
#include "data/DataSetSelectionLink.h"
#include "data/DmDatos.h"
#include "data/Signature.h"
#include "data/SqlDataSet.h"

#include "support/TestDatabase.h"

#include <QDateTime>
#include <QItemSelectionModel>
#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

// The database module's data sets and SaveUser, run once on SQLite and once
// on PostgreSQL.
class TestDmDatos final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void usersSortedWithRecordNumbers();
    void appendedRowsStayAtEndUntilReopened();
    void usersSortedAsASpanishReaderExpects();
    void physicianFromAnotherKioskIsOneRow();
    void kiosksStartingTogetherOnAnEmptyDatabase();
    void lostConnectionComesBack();
    void sendingDateKeepsItsMomentInAnyServerZone();
    void locateAndFieldLookupIgnoreCase();
    void locateFollowsEditsAndAppends();
    void ordersFollowTheCurrentPhysician();
    void saveUser_data();
    void saveUser();
    void saveUserWithAnotherPhysiciansEMail();
    void saveUserTouchesOnlyHisRow_data();
    void saveUserTouchesOnlyHisRow();
    void textsStoredUnharmed_data();
    void textsStoredUnharmed();
    void signatureReadForCurrentRow();
    void modelsFollowTheCurrentRowBothWays();
    void failedSaveLeavesNothingHalfWritten();

private:
    void seed();
    // Walks every row, so it leaves the last row current. Each entry is Apellido1, a space and
    // Apellido2, so an empty first surname prints as " Gil".
    QStringList surnames();
    static QImage drawnSignature();

    // Owns the test database; cleanup destroys it after m_dm, whose connection points at it.
    std::unique_ptr<TestDatabase> m_db;
    // Rebuilt in init; failedSaveLeavesNothingHalfWritten replaces it with one that has a short
    // busy timeout.
    std::unique_ptr<TdmDatos> m_dm;
    QList<int> m_ids; // keys of the seeded physicians, in insertion order
};

namespace {

// One physician as seed inserts him; the texts are UTF-8 literals, converted with
// QString::fromUtf8 when bound.
struct Seed
{
    const char* nombre;
    const char* apellido1;
    const char* apellido2;
    const char* email;
    // Stored in nEspecialidad, while especialidad gets the same text for every seed.
    int nEspecialidad;
};

// Sorted by surnames: Abad Zapata, Moreno Alba, Moreno Castro, Ruiz Bello.
const Seed kSeeds[] = {
    {"Luis", "Ruiz", "Bello", "luis.ruiz@x.es", 4},
    {"Marta", "Moreno", "Castro", "marta@x.es", 2},
    {"Pedro", "Abad", "Zapata", "pedro@x.es", 7},
    {"Eva", "Moreno", "Alba", "Eva.Moreno@X.es", 1},
};

// Puts 78 bytes of 0x11 in front of the encoded picture, so the stored value carries a header that
// ReadSignature must get past.
QByteArray headerThenJpeg(const QByteArray& jpeg)
{
    return QByteArray(78, '\x11') + jpeg;
}

} // namespace

// A 120 by 50 picture with two blue strokes on white. Its size is what the tests compare after a
// signature has been stored and read back.
QImage TestDmDatos::drawnSignature()
{
    QImage picture(120, 50, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::blue, 3));
    painter.drawLine(5, 40, 60, 5);
    painter.drawLine(60, 5, 115, 45);
    return picture;
}

void TestDmDatos::init()
{
    // A new database per test, so rows from one test never reach the next.
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), "no test database (is the PostgreSQL fixture running?)");
    m_dm = std::make_unique<TdmDatos>();
    m_dm->DBconexion().setConnectionString(m_db->connectionString());
    // Creates the tables, then the rows go in behind the module's back.
    m_dm->DBconexion().open();
    // The seed rows go in before OpenDatabase, so the data sets find them on their first read.
    seed();
    m_dm->OpenDatabase();
}

void TestDmDatos::cleanup()
{
    // The module goes first, while the database it is connected to still exists.
    m_dm.reset();
    m_db.reset();
    // seed appends to m_ids, so the list must start empty in each test.
    m_ids.clear();
}

// Inserts in kSeeds order, so m_ids[0] holds the first entry, which is record 4 once sorted.
// Likewise m_ids[1] is record 3, m_ids[2] is record 1 and m_ids[3] is record 2.
void TestDmDatos::seed()
{
    Database& db = m_dm->DBconexion();
    const QByteArray signature = headerThenJpeg(EncodeSignature(drawnSignature()));
    db.write([&] {
        for (const Seed& s : kSeeds) {
            // RETURNING hands back the generated IdUsuario, which is read with next() below.
            QSqlQuery insert = db.prepare(QStringLiteral(
                "INSERT INTO Usuarios (Nombre, Apellido1, Apellido2, Email, especialidad, "
                "nEspecialidad, Provincia, Firma) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                "RETURNING IdUsuario"));
            insert.addBindValue(QString::fromUtf8(s.nombre));
            insert.addBindValue(QString::fromUtf8(s.apellido1));
            insert.addBindValue(QString::fromUtf8(s.apellido2));
            insert.addBindValue(QString::fromUtf8(s.email));
            insert.addBindValue(QStringLiteral("Cardiología"));
            insert.addBindValue(s.nEspecialidad);
            insert.addBindValue(QStringLiteral("Madrid"));
            // Only Marta has a signature, stored behind a header.
            insert.addBindValue(qstrcmp(s.nombre, "Marta") == 0
                                    ? QVariant(signature)
                                    : QVariant(QMetaType::fromType<QByteArray>()));
            db.exec(insert);
            QVERIFY(insert.next());
            m_ids.append(insert.value(0).toInt());
        }
        // Three unsent orders for m_ids[1], in the order the orders data set later lists them.
        for (const char* pedido : {"Referencia 1", "Documento **A**", "Referencia 3"}) {
            QSqlQuery order =
                db.prepare(QStringLiteral("INSERT INTO Orders (idUsuario, Pedido) VALUES (?, ?)"));
            order.addBindValue(m_ids[1]); // Marta
            order.addBindValue(QString::fromUtf8(pedido));
            db.exec(order);
        }
        // One order for m_ids[0], already marked sent; the other orders leave Enviado null.
        QSqlQuery order = db.prepare(QStringLiteral(
            "INSERT INTO Orders (idUsuario, Pedido, Enviado) VALUES (?, 'Otra', ?)"));
        order.addBindValue(m_ids[0]); // Luis
        order.addBindValue(true);
        db.exec(order);
    });
}

QStringList TestDmDatos::surnames()
{
    QStringList result;
    SqlDataSet* users = m_dm->dbUsuarios();
    for (users->first(); !users->eof(); users->next())
        result.append(users->value(QStringLiteral("Apellido1")).toString() + QLatin1Char(' ') +
                      users->value(QStringLiteral("Apellido2")).toString());
    return result;
}

void TestDmDatos::usersSortedWithRecordNumbers()
{
    SqlDataSet* users = m_dm->dbUsuarios();
    // The cursor starts at record 1 of 4.
    QCOMPARE(users->recordCount(), 4);
    QCOMPARE(users->recNo(), 1);
    QList<int> recNos;
    for (users->first(); !users->eof(); users->next())
        recNos.append(users->recNo());
    QCOMPARE(recNos, QList<int>({1, 2, 3, 4}));
    QCOMPARE(users->recNo(), 4); // the end test leaves the last row current
    QCOMPARE(surnames(),
             QStringList({"Abad Zapata", "Moreno Alba", "Moreno Castro", "Ruiz Bello"}));

    // Record numbers count from 1 in sort order, so record 3 is m_ids[1].
    users->setRecNo(3);
    QCOMPARE(users->recNo(), 3);
    QCOMPARE(users->value(QStringLiteral("Nombre")).toString(), QStringLiteral("Marta"));
    // With four rows, records 5 and 0 are both out of range and throw, leaving the cursor at 3.
    QVERIFY_THROWS_EXCEPTION(CorvanaError, users->setRecNo(5));
    QVERIFY_THROWS_EXCEPTION(CorvanaError, users->setRecNo(0));
    QCOMPARE(users->recNo(), 3);
}

void TestDmDatos::appendedRowsStayAtEndUntilReopened()
{
    SqlDataSet* users = m_dm->dbUsuarios();
    users->append();
    users->setValue(QStringLiteral("Apellido1"), QStringLiteral("Aaron"));
    users->setValue(QStringLiteral("Apellido2"), QStringLiteral("Bueno"));
    // Posting fills IdUsuario with a key the database generated, different from every seed key.
    users->post();
    QCOMPARE(users->state(), SqlDataSet::State::Browse);
    // Although it sorts first, the new row is placed after the four rows already read, as record
    // 5.
    QCOMPARE(users->recNo(), 5);
    QVERIFY(!users->isNull(QStringLiteral("IdUsuario")));
    QVERIFY(!m_ids.contains(users->value(QStringLiteral("IdUsuario")).toInt()));
    QVERIFY(users->isNull(QStringLiteral("nEspecialidad")));
    QCOMPARE(surnames().last(), QStringLiteral("Aaron Bueno"));

    // A closed data set has no rows and reports eof.
    users->close();
    QCOMPARE(users->recordCount(), 0);
    QVERIFY(users->eof());
    // Reopening reads in sort order again, so the appended row moves to the front.
    users->open();
    QCOMPARE(surnames().first(), QStringLiteral("Aaron Bueno"));
    QCOMPARE(users->recordCount(), 5);
}

void TestDmDatos::usersSortedAsASpanishReaderExpects()
{
    SqlDataSet* users = m_dm->dbUsuarios();
    // The empty string counts as a set first surname, unlike the row appended below with none set;
    // both print as empty.
    for (const char* surname : {"Zurita", "Álvarez", "Úbeda", "de la Fuente", "ávila", ""}) {
        users->append();
        users->setValue(QStringLiteral("Apellido1"), QString::fromUtf8(surname));
        users->setValue(QStringLiteral("Apellido2"), QStringLiteral("Gil"));
        users->post();
    }
    users->append();
    users->setValue(QStringLiteral("Apellido2"), QStringLiteral("Sin primero"));
    users->post();
    // Closing and reopening sorts the appended rows in among the seeds.
    users->close();
    users->open();
    // Accents and capitals do not move a name; empty surnames come first.
    QCOMPARE(surnames(), QStringList({" Gil", " Sin primero", "Abad Zapata", "Álvarez Gil",
                                      "ávila Gil", "de la Fuente Gil", "Moreno Alba",
                                      "Moreno Castro", "Ruiz Bello", "Úbeda Gil", "Zurita Gil"}));
}

void TestDmDatos::physicianFromAnotherKioskIsOneRow()
{
    // Another kiosk, open since before he registered here.
    TdmDatos other;
    other.DBconexion().setConnectionString(m_db->connectionString());
    // Opened before the save below, so the rows it read do not hold the new physician.
    other.OpenDatabase();

    TRegistroKMX physician;
    physician.nombre = QStringLiteral("Nuria");
    physician.email = QStringLiteral("nuria@x.es");
    m_dm->SaveUser(0, physician);
    physician.nombre = QStringLiteral("Nuria Inés");
    physician.email = QStringLiteral("NURIA@x.es");
    // The other module gets the same address in another case and must update that row instead of
    // adding one.
    other.SaveUser(0, physician);

    // A separate connection reads the table as stored.
    QSqlDatabase db = m_db->direct(QStringLiteral("check"));
    QSqlQuery rows(db);
    QVERIFY(
        rows.exec(QStringLiteral("SELECT Nombre FROM Usuarios WHERE lower(Email) = 'nuria@x.es'")));
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toString(), QStringLiteral("Nuria Inés"));
    QVERIFY(!rows.next());
    // The database itself refuses a second row with his address.
    QSqlQuery twice(db);
    QVERIFY(!twice.exec(QStringLiteral("INSERT INTO Usuarios (Email) VALUES ('Nuria@X.es')")));
}

// Four threads each open their own Database on the same empty database at once, racing to set it
// up. Every CorvanaError message is collected under the mutex, and the test requires that there
// are none.
void TestDmDatos::kiosksStartingTogetherOnAnEmptyDatabase()
{
    TestDatabase empty;
    QVERIFY(empty.isValid());
    QList<QThread*> kiosks;
    QStringList failures;
    QMutex lock;
    for (int i = 0; i < 4; ++i) {
        kiosks.append(QThread::create([&] {
            Database database;
            database.setConnectionString(empty.connectionString());
            try {
                database.open();
            } catch (const CorvanaError& error) {
                const QMutexLocker locked(&lock);
                failures.append(error.message());
            }
        }));
    }
    for (QThread* kiosk : std::as_const(kiosks))
        kiosk->start();
    for (QThread* kiosk : std::as_const(kiosks)) {
        // Each thread gets 30 seconds to finish before it is deleted.
        QVERIFY(kiosk->wait(30000));
        delete kiosk;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
}

void TestDmDatos::lostConnectionComesBack()
{
    if (!TestDatabase::isPostgres())
        QSKIP("a server connection to lose");
    {
        // The admin handle lives in its own block, so no handle is still in use when
        // removeDatabase drops the connection.
        QSqlDatabase admin = m_db->direct(QStringLiteral("killer"));
        QSqlQuery kill(admin);
        // Ends every other session on the test database, including the module's connection.
        QVERIFY(kill.exec(
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                           "current_database() AND pid <> pg_backend_pid()")));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("killer"));

    // The next save fails cleanly or goes through a new connection; the one
    // after works in any case, and he is stored once.
    TRegistroKMX physician;
    physician.nombre = QStringLiteral("Tras");
    physician.email = QStringLiteral("tras.el.corte@x.es");
    // The first save either throws with the lost-connection message or succeeds over a new
    // connection.
    try {
        m_dm->SaveUser(0, physician);
    } catch (const CorvanaError& error) {
        QVERIFY2(error.message().startsWith(
                     QStringLiteral("Se ha perdido la conexión con el servidor de base de datos")),
                 qPrintable(error.message()));
    }
    physician.nombre = QStringLiteral("Tras el corte");
    m_dm->SaveUser(0, physician);
    SqlDataSet* users = m_dm->dbUsuarios();
    users->open();
    // Four seeds plus one means the two saves stored him only once.
    QCOMPARE(users->recordCount(), 5);
    QVERIFY(users->locate(QStringLiteral("email"), physician.email));
    QCOMPARE(users->value(QStringLiteral("Nombre")).toString(), physician.nombre);
}

void TestDmDatos::sendingDateKeepsItsMomentInAnyServerZone()
{
    // On PostgreSQL the database's time zone is moved far from the client's. ALTER DATABASE ...
    // SET applies only to sessions opened later, hence the second OpenDatabase.
    if (TestDatabase::isPostgres()) {
        {
            // The server's time zone, far from the kiosk's.
            QSqlDatabase admin = m_db->direct(QStringLiteral("zone"));
            QSqlQuery zone(admin);
            QVERIFY(zone.exec(QStringLiteral("ALTER DATABASE %1 SET TIMEZONE TO "
                                             "'Pacific/Kiritimati'")
                                  .arg(admin.databaseName())));
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("zone"));
        m_dm->OpenDatabase();
    }
    // Milliseconds are included, so the round trip must keep them.
    const QDateTime when = QDateTime(QDate(2026, 7, 1), QTime(9, 30, 15, 250));
    SqlDataSet* orders = m_dm->dbPedidos();
    // Locating m_ids[1] makes the orders data set show that physician's orders; the first of them
    // is edited.
    QVERIFY(m_dm->dbUsuarios()->locate(QStringLiteral("email"), QStringLiteral("marta@x.es")));
    orders->first();
    orders->edit();
    orders->setValue(QStringLiteral("Fecha"), when);
    orders->post();

    // Another kiosk reads the same moment.
    TdmDatos other;
    other.DBconexion().setConnectionString(m_db->connectionString());
    other.OpenDatabase();
    QVERIFY(other.dbUsuarios()->locate(QStringLiteral("email"), QStringLiteral("marta@x.es")));
    other.dbPedidos()->first();
    // Comparing milliseconds since the epoch ignores the zone each side shows the time in.
    QCOMPARE(other.dbPedidos()->value(QStringLiteral("Fecha")).toDateTime().toMSecsSinceEpoch(),
             when.toMSecsSinceEpoch());
}

void TestDmDatos::locateAndFieldLookupIgnoreCase()
{
    SqlDataSet* users = m_dm->dbUsuarios();
    // Field names and text values match in any letter case; this address belongs to record 2.
    QVERIFY(users->locate(QStringLiteral("EMAIL"), QStringLiteral("eva.moreno@x.ES")));
    QCOMPARE(users->recNo(), 2);
    // A failed locate leaves the cursor where it was.
    QVERIFY(!users->locate(QStringLiteral("email"), QStringLiteral("nadie@x.es")));
    QCOMPARE(users->recNo(), 2);
    QVERIFY(users->locate(QStringLiteral("apellido1"), QStringLiteral("MORENO")));
    QCOMPARE(users->recNo(), 2); // the first in the query's order
    // Integer keys are located too, and m_ids[0] finds the first seed.
    QVERIFY(users->locate(QStringLiteral("idusuario"), m_ids[0]));
    QCOMPARE(users->value(QStringLiteral("nombre")).toString(), QStringLiteral("Luis"));

    // Field positions in the users query: especialidad is at 5 and nEspecialidad at 6.
    QCOMPARE(users->fieldIndex(QStringLiteral("ESPECIALIDAD")), 5);
    QCOMPARE(users->fieldIndex(QStringLiteral("nespecialidad")), 6);
    QCOMPARE(users->fieldIndex(QStringLiteral("no existe")), -1);
    // An unknown field name gives -1 from fieldIndex but throws from value.
    QVERIFY_THROWS_EXCEPTION(CorvanaError, users->value(QStringLiteral("no existe")));
    // No seed sets nProvincia; the current row, the first seed, has nEspecialidad 4.
    QVERIFY(users->isNull(QStringLiteral("nProvincia")));
    QVERIFY(!users->isNull(QStringLiteral("nEspecialidad")));
    QCOMPARE(users->value(QStringLiteral("nEspecialidad")).toInt(), 4);
}

void TestDmDatos::locateFollowsEditsAndAppends()
{
    SqlDataSet* users = m_dm->dbUsuarios();
    const QString email = QStringLiteral("email");
    const QString surname = QStringLiteral("Apellido1");
    QVERIFY(users->locate(email, QStringLiteral("marta@X.ES")));
    QCOMPARE(users->recNo(), 3);
    // Two rows share the surname, and locate stops at the first in query order, record 2.
    QVERIFY(users->locate(surname, QStringLiteral("moreno")));
    QCOMPARE(users->recNo(), 2);
    users->append();
    users->setValue(surname, QStringLiteral("MORENO"));
    users->setValue(email, QStringLiteral("otro@x.es"));
    users->post();
    // The appended row sits at 5, so locating the surname still finds record 2, while its address
    // finds 5 without reopening.
    QCOMPARE(users->recNo(), 5);
    QVERIFY(users->locate(surname, QStringLiteral("Moreno")));
    QCOMPARE(users->recNo(), 2); // still the first in the query's order
    QVERIFY(users->locate(email, QStringLiteral("OTRO@x.es")));
    QCOMPARE(users->recNo(), 5);

    TRegistroKMX physician;
    physician.email = QStringLiteral("cambiada@x.es");
    // SaveUser with m_ids[1] updates record 3. Without reopening, locate finds the new address and
    // no longer the old one.
    m_dm->SaveUser(m_ids[1], physician); // Marta
    QVERIFY(!users->locate(email, QStringLiteral("MARTA@X.ES")));
    QVERIFY(users->locate(email, QStringLiteral("Cambiada@x.es")));
    QCOMPARE(users->recNo(), 3);

    users->setRecNo(5);
    users->edit();
    // A null address is found by locating an invalid QVariant.
    users->setValue(email, QVariant());
    users->post();
    QVERIFY(!users->locate(email, QStringLiteral("otro@x.es")));
    QVERIFY(users->locate(email, QVariant()));
    QCOMPARE(users->recNo(), 5);
}

void TestDmDatos::ordersFollowTheCurrentPhysician()
{
    SqlDataSet* users = m_dm->dbUsuarios();
    SqlDataSet* orders = m_dm->dbPedidos();
    // Reads the current physician's orders from the start, moving the orders cursor.
    const auto pedidos = [orders] {
        QStringList texts;
        for (orders->first(); !orders->eof(); orders->next())
            texts.append(orders->value(QStringLiteral("Pedido")).toString());
        return texts;
    };
    // Record 1 has no orders, so the orders data set is empty and at eof.
    QCOMPARE(users->recNo(), 1); // Abad: no orders
    QCOMPARE(orders->recordCount(), 0);
    QVERIFY(orders->eof());
    // Record 3 is m_ids[1], with three orders in insertion order. The next row, record 4, is
    // m_ids[0], with one sent order.
    users->setRecNo(3); // Marta
    QCOMPARE(pedidos(), QStringList({"Referencia 1", "Documento **A**", "Referencia 3"}));
    users->next(); // Luis
    QCOMPARE(pedidos(), QStringList({"Otra"}));
    QCOMPARE(orders->value(QStringLiteral("Enviado")).toBool(), true);

    // A new order belongs to the current physician and is not sent yet.
    users->setRecNo(1);
    orders->append();
    // The order is tied to the physician through IdUsuario, copied here from the current users
    // row.
    orders->setValue(QStringLiteral("IdUsuario"), users->value(QStringLiteral("IdUsuario")));
    orders->setValue(QStringLiteral("Pedido"), QStringLiteral("Nueva"));
    orders->post();
    QCOMPARE(orders->recordCount(), 1);
    // An unset Enviado is null and reads as false.
    QVERIFY(orders->isNull(QStringLiteral("Enviado")));
    QVERIFY(!orders->value(QStringLiteral("Enviado")).toBool());

    // Marking it sent, as the dispatcher does.
    const QDateTime when = QDateTime::currentDateTime().addSecs(-30);
    orders->edit();
    orders->setValue(QStringLiteral("Enviado"), true);
    orders->setValue(QStringLiteral("Fecha"), when);
    orders->post();
    // Leaving record 1 and coming back reads its orders again, so the values below come from the
    // database.
    users->next();
    users->first();
    QCOMPARE(orders->recordCount(), 1);
    QCOMPARE(orders->value(QStringLiteral("Enviado")).toBool(), true);
    // Only whole seconds are compared.
    QCOMPARE(orders->value(QStringLiteral("Fecha")).toDateTime().toSecsSinceEpoch(),
             when.toSecsSinceEpoch());
    QCOMPARE(orders->value(QStringLiteral("idUsuario")), users->value(QStringLiteral("IdUsuario")));

    // A move of the physician posts an order still being edited.
    orders->append();
    orders->setValue(QStringLiteral("Pedido"), QStringLiteral("Sin guardar"));
    users->next();
    users->first();
    QCOMPARE(pedidos(), QStringList({"Nueva", "Sin guardar"}));
}

void TestDmDatos::saveUser_data()
{
    // picked: the seed picked (its key is passed), -1 for 0 and -2 for -1.
    QTest::addColumn<int>("picked");
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("expectedRecNo");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<QVariant>("expectedNEspecialidad");
    // Key 0 with record 3's address in another case updates that row. The nEspecialidad 9 passed
    // in is not stored, so the seed's 2 stays.
    QTest::newRow("existing e-mail, other case") << -1 << "MARTA@X.ES" << 3 << 4 << QVariant(2);
    // An unknown address with key 0 adds record 5, whose nEspecialidad stays null.
    QTest::newRow("new e-mail") << -1 << "nuevo@x.es" << 5 << 5 << QVariant();
    QTest::newRow("none picked, new e-mail") << -2 << "otro@x.es" << 5 << 5 << QVariant();
    // Picking m_ids[1] updates record 3 and changes its address too.
    QTest::newRow("picked Marta, third row") << 1 << "cambiado@x.es" << 3 << 4 << QVariant(2);
    // Picking m_ids[2], record 1, wins over the unknown address, and that row keeps its 7.
    QTest::newRow("picked row wins over e-mail")
        << 2 << "pedro.nuevo@x.es" << 1 << 4 << QVariant(7);
}

void TestDmDatos::saveUserWithAnotherPhysiciansEMail()
{
    // One physician is one row: the picked one cannot take Marta's address.
    TRegistroKMX physician;
    physician.nombre = QStringLiteral("Pedro");
    physician.email = QStringLiteral("MARTA@x.es");
    // Picking m_ids[2] with m_ids[1]'s address in another case throws. Afterwards no edit stays
    // pending, and a reread shows four rows with the picked row's address unchanged at record 1.
    QVERIFY_THROWS_EXCEPTION(CorvanaError, m_dm->SaveUser(m_ids[2], physician));
    SqlDataSet* users = m_dm->dbUsuarios();
    QCOMPARE(users->state(), SqlDataSet::State::Browse);
    users->open();
    QCOMPARE(users->recordCount(), 4);
    QVERIFY(users->locate(QStringLiteral("email"), QStringLiteral("pedro@x.es")));
    QCOMPARE(users->recNo(), 1);
}

void TestDmDatos::saveUserTouchesOnlyHisRow_data()
{
    // How the physician saved came: a new e-mail, his e-mail stored by another
    // kiosk after this one opened, or picked and deleted since.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("rowsReadBefore");
    QTest::newRow("new, rows not read") << "new" << false;
    QTest::newRow("new, rows read") << "new" << true;
    QTest::newRow("stored elsewhere, rows not read") << "elsewhere" << false;
    QTest::newRow("stored elsewhere, rows read") << "elsewhere" << true;
    QTest::newRow("picked, then deleted elsewhere") << "deleted" << true;
}

void TestDmDatos::saveUserTouchesOnlyHisRow()
{
    QFETCH(QString, how);
    QFETCH(bool, rowsReadBefore);
    SqlDataSet* users = m_dm->dbUsuarios();
    // recordCount makes the data set read its rows before the other connection writes.
    if (rowsReadBefore)
        QCOMPARE(users->recordCount(), 4);
    int picked = 0;
    {
        // Another kiosk, after this one opened.
        QSqlDatabase other = m_db->direct(QStringLiteral("other"));
        QSqlQuery write(other);
        if (how == QLatin1String("elsewhere"))
            QVERIFY(write.exec(QStringLiteral(
                "INSERT INTO Usuarios (Nombre, Email) VALUES ('Otra', 'tarde@x.es')")));
        if (how == QLatin1String("deleted")) {
            // In the deleted case, the key passed to SaveUser names a row that no longer exists;
            // otherwise 0 picks none.
            picked = m_ids[0];
            QVERIFY(write.exec(
                QStringLiteral("DELETE FROM Usuarios WHERE IdUsuario = %1").arg(picked)));
        }
        // A change elsewhere to a physician not saved here stays.
        QVERIFY(write.exec(QStringLiteral(
            "UPDATE Usuarios SET Nombre = 'Pedro Luis' WHERE Email = 'pedro@x.es'")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    TRegistroKMX physician;
    physician.nombre = QStringLiteral("Tardía");
    physician.email = QStringLiteral("TARDE@x.es");
    m_dm->SaveUser(picked, physician);
    // Nothing else was read for it.
    QCOMPARE(users->isLoaded(), rowsReadBefore);
    QCOMPARE(users->value(QStringLiteral("Nombre")).toString(), QStringLiteral("Tardía"));
    const int id = users->value(QStringLiteral("IdUsuario")).toInt();
    // The saved row is current, and CurrentUserId and FindUser with the address in another case
    // both give its key.
    QCOMPARE(m_dm->CurrentUserId(), id);
    QCOMPARE(m_dm->FindUser(QStringLiteral("tarde@X.ES")), std::optional<int>(id));

    QSqlDatabase db = m_db->direct(QStringLiteral("check"));
    QSqlQuery rows(db);
    // Exactly one row has the address, so in the elsewhere rows the other kiosk's row was updated,
    // not duplicated.
    QVERIFY(rows.exec(QStringLiteral("SELECT Nombre, IdUsuario FROM Usuarios WHERE lower(Email) = "
                                     "'tarde@x.es'")));
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toString(), QStringLiteral("Tardía"));
    QCOMPARE(rows.value(1).toInt(), id);
    QVERIFY(!rows.next());
    // The other connection's change to a row not saved here is still there, so SaveUser wrote back
    // no stale rows.
    QVERIFY(rows.exec(QStringLiteral("SELECT Nombre FROM Usuarios WHERE Email = 'pedro@x.es'")));
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toString(), QStringLiteral("Pedro Luis"));
}

void TestDmDatos::saveUser()
{
    QFETCH(int, picked);
    QFETCH(QString, email);
    QFETCH(int, expectedRecNo);
    QFETCH(int, expectedCount);
    QFETCH(QVariant, expectedNEspecialidad);

    TRegistroKMX physician;
    physician.nombre = QStringLiteral("Nuria");
    physician.apellido1 = QStringLiteral("Núñez");
    physician.apellido2 = QStringLiteral("Peña");
    physician.email = email;
    // nEspecialidad and nProvincia are set here, but the checks below expect neither of these
    // values in the database.
    physician.nEspecialidad = 9;
    physician.especialidad = QStringLiteral("Pediatría");
    physician.nProvincia = 9;
    physician.provincia = QStringLiteral("A Coruña");
    physician.firma = EncodeSignature(drawnSignature());
    // Rows read before, as by a grid: a new one goes to the end.
    SqlDataSet* users = m_dm->dbUsuarios();
    // recordCount reads the rows first, as a grid would.
    QCOMPARE(users->recordCount(), 4);
    // Maps the row's picked value: 0 to 3 pass m_ids[picked], -1 passes 0 and -2 passes -1.
    m_dm->SaveUser(picked >= 0 ? m_ids[picked] : picked + 1, physician);

    QCOMPARE(users->recordCount(), expectedCount);
    QCOMPARE(users->recNo(), expectedRecNo);
    const int id = users->value(QStringLiteral("IdUsuario")).toInt();
    QVERIFY(id > 0);

    // What the database holds, read again from scratch.
    users->close();
    users->open();
    QCOMPARE(users->recordCount(), expectedCount);
    QVERIFY(users->locate(QStringLiteral("IdUsuario"), id));
    QCOMPARE(users->value(QStringLiteral("Nombre")).toString(), physician.nombre);
    QCOMPARE(users->value(QStringLiteral("Apellido1")).toString(), physician.apellido1);
    QCOMPARE(users->value(QStringLiteral("Apellido2")).toString(), physician.apellido2);
    QCOMPARE(users->value(QStringLiteral("Email")).toString(), email);
    QCOMPARE(users->value(QStringLiteral("especialidad")).toString(), physician.especialidad);
    QCOMPARE(users->value(QStringLiteral("Provincia")).toString(), physician.provincia);
    QCOMPARE(users->isNull(QStringLiteral("nEspecialidad")), expectedNEspecialidad.isNull());
    if (!expectedNEspecialidad.isNull())
        QCOMPARE(users->value(QStringLiteral("nEspecialidad")).toInt(),
                 expectedNEspecialidad.toInt());
    // nProvincia stays null although 9 was passed.
    QVERIFY(users->isNull(QStringLiteral("nProvincia")));
    // The signature bytes are stored as given, with no header added.
    QCOMPARE(users->value(QStringLiteral("Firma")).toByteArray(), physician.firma);
    const auto picture = ReadSignature(users->value(QStringLiteral("Firma")));
    QVERIFY(picture.has_value());
    QCOMPARE(picture->size(), drawnSignature().size());
}

void TestDmDatos::textsStoredUnharmed_data()
{
    // Quotes, an SQL-like fragment, LIKE wildcards, a backslash, a ? placeholder character and
    // non-ASCII letters, each of which must come back unchanged.
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << "O'Brien";
    QTest::newRow("double quotes") << "\"Pepe\" y ''dos''";
    QTest::newRow("sql") << "x'); DROP TABLE Usuarios; --";
    QTest::newRow("percent and backslash") << "100% \\ _ ?";
    QTest::newRow("accents and euro") << "Muñoz Ñandú Ærø €";
}

void TestDmDatos::textsStoredUnharmed()
{
    QFETCH(QString, text);
    TRegistroKMX physician;
    physician.nombre = text;
    physician.apellido1 = text;
    physician.email = text + QStringLiteral("@x.es");
    m_dm->SaveUser(0, physician);
    m_dm->dbUsuarios()->close();
    m_dm->dbUsuarios()->open();
    QCOMPARE(m_dm->dbUsuarios()->recordCount(), 5);
    // locate finds the row by the whole address, special characters included.
    QVERIFY(m_dm->dbUsuarios()->locate(QStringLiteral("email"), physician.email));
    QCOMPARE(m_dm->dbUsuarios()->value(QStringLiteral("Nombre")).toString(), text);
    QCOMPARE(m_dm->dbUsuarios()->value(QStringLiteral("Apellido1")).toString(), text);
    // Firma was never set, so the row holds null.
    QVERIFY(m_dm->dbUsuarios()->isNull(QStringLiteral("Firma")));
}

void TestDmDatos::signatureReadForCurrentRow()
{
    SqlDataSet* users = m_dm->dbUsuarios();
    const int firma = users->fieldIndex(QStringLiteral("Firma"));
    QVERIFY(users->locate(QStringLiteral("Nombre"), QStringLiteral("marta")));
    // Views never see the picture, only the current row reads it.
    QVERIFY(!users->cachedValue(users->currentRow(), firma).isValid());
    // value reads the picture on demand for the current row.
    QVERIFY(!users->isNull(QStringLiteral("Firma")));
    const QByteArray stored = users->value(QStringLiteral("Firma")).toByteArray();
    // The seed's 78-byte header is kept in the stored value, and ReadSignature still finds the 120
    // by 50 picture behind it.
    QCOMPARE(stored.left(78), QByteArray(78, '\x11'));
    const auto picture = ReadSignature(users->value(QStringLiteral("Firma")));
    QVERIFY(picture.has_value());
    QCOMPARE(picture->size(), QSize(120, 50));

    // Record 1 has no signature, so the field is null and ReadSignature yields no picture.
    users->first();
    QVERIFY(users->isNull(QStringLiteral("Firma")));
    QVERIFY(!ReadSignature(users->value(QStringLiteral("Firma"))).has_value());
}

void TestDmDatos::modelsFollowTheCurrentRowBothWays()
{
    SqlDataSet* users = m_dm->dbUsuarios();
    DataSetModel* usersModel = m_dm->dsUsuarios();
    DataSetModel* ordersModel = m_dm->dsPedidos();
    QCOMPARE(usersModel->rowCount(), 4);
    QCOMPARE(usersModel->columnCount(), 9); // every field but the signature
    // Column 2 of the model is Apellido1, and model row 0 holds record 1.
    QCOMPARE(usersModel->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Apellido1"));
    QCOMPARE(usersModel->data(usersModel->index(0, 2)).toString(), QStringLiteral("Abad"));

    QItemSelectionModel selection(usersModel);
    // The link keeps the selection's current index and the data set's cursor in step, in both
    // directions.
    DataSetSelectionLink link(usersModel, &selection);
    QCOMPARE(selection.currentIndex().row(), 0);
    // Record 3 shows as model row 2, since model rows count from 0.
    users->setRecNo(3);
    QCOMPARE(selection.currentIndex().row(), 2);
    QCOMPARE(ordersModel->rowCount(), 3);
    // Column 3 shows an empty text for an unsent order and "Sí" for a sent one.
    QCOMPARE(ordersModel->data(ordersModel->index(0, 3)).toString(), QString()); // not sent

    QSignalSpy reset(ordersModel, &QAbstractItemModel::modelReset);
    // Making model row 3 current moves the cursor to record 4, and the orders model is reset to
    // that physician's one order.
    selection.setCurrentIndex(usersModel->index(3, 0), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(users->recNo(), 4);
    QVERIFY(reset.count() >= 1);
    QCOMPARE(ordersModel->rowCount(), 1);
    QCOMPARE(ordersModel->data(ordersModel->index(0, 3)).toString(), QStringLiteral("Sí"));

    QSignalSpy inserted(usersModel, &QAbstractItemModel::rowsInserted);
    TRegistroKMX physician;
    physician.apellido1 = QStringLiteral("Zurita");
    physician.email = QStringLiteral("z@x.es");
    // A new physician arrives as one inserted row at the end, model row 4, and becomes current
    // with no orders.
    m_dm->SaveUser(0, physician);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(usersModel->rowCount(), 5);
    QCOMPARE(selection.currentIndex().row(), 4);
    QCOMPARE(ordersModel->rowCount(), 0);
}

void TestDmDatos::failedSaveLeavesNothingHalfWritten()
{
    if (TestDatabase::isPostgres())
        QSKIP("file locking is SQLite's");
    // A fresh module whose busy timeout is set to 200, so a write that meets the lock gives up
    // soon.
    m_dm = std::make_unique<TdmDatos>();
    m_dm->DBconexion().setConnectionString(m_db->connectionString());
    m_dm->DBconexion().setBusyTimeout(200);
    m_dm->OpenDatabase();

    QProcess other;
    // A separate process takes the write lock with BEGIN IMMEDIATE, prints ready, holds the lock
    // until its stdin is closed, then rolls back.
    other.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sqlite3, sys\n"
                                "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                "c.execute('BEGIN IMMEDIATE')\n"
                                "print('ready', flush=True)\n"
                                "sys.stdin.read()\n"
                                "c.execute('ROLLBACK')\n"),
                 m_db->file()});
    // Waiting for its output ensures the lock is held before the saves start.
    QVERIFY(other.waitForReadyRead(10000));

    TRegistroKMX physician;
    physician.nombre = QStringLiteral("Bloqueado");
    physician.email = QStringLiteral("marta@x.es");
    SqlDataSet* users = m_dm->dbUsuarios();
    // Both the update by address (key 0 with m_ids[1]'s address) and the update of picked m_ids[2]
    // must fail with the busy message and leave the data set browsing.
    for (const int picked : {0, m_ids[2]}) {
        try {
            m_dm->SaveUser(picked, physician);
            QFAIL("saved while another process held the lock");
        } catch (const CorvanaError& e) {
            QVERIFY2(e.message().contains(QLatin1String("ocupada")), qPrintable(e.message()));
        }
        QCOMPARE(users->state(), SqlDataSet::State::Browse);
    }
    // A new address means an insert. It fails too, and no row appears in the data set.
    physician.email = QStringLiteral("nueva@x.es");
    QVERIFY_THROWS_EXCEPTION(CorvanaError, m_dm->SaveUser(0, physician));
    QCOMPARE(users->recordCount(), 4);
    QVERIFY(!users->locate(QStringLiteral("Nombre"), QStringLiteral("Bloqueado")));

    // Closing stdin lets the process roll back and exit, which frees the lock.
    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(10000));
    users->close();
    users->open();
    // Reading again shows that nothing of the failed saves reached the file; the same save then
    // adds the fifth row.
    QCOMPARE(users->recordCount(), 4);
    QVERIFY(!users->locate(QStringLiteral("Nombre"), QStringLiteral("Bloqueado")));
    m_dm->SaveUser(0, physician);
    QCOMPARE(users->recordCount(), 5);
}

// Builds main on a QCoreApplication only; the models and selection need no widgets.
QTEST_GUILESS_MAIN(TestDmDatos)
#include "tst_dmdatos.moc"
