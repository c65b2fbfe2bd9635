/*
 * Tests Tombstones, the Olvidados table of erased addresses, on a test database opened fresh for
 * each test. Each row keeps a salt (Sal), a hash (Huella) and a date (Fecha), and addresses match
 * after trimming and case folding. forgottenAt() finds the erasure for an address. covers() says
 * whether a row registered at a given moment is one the erasure answers for. ensureTable() runs
 * before add().
 */
#include "data/Database.h"
#include "privacy/Tombstones.h"

#include "support/TestDatabase.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

const QString kAddress = QStringLiteral("Ana.Perez@Hospital.example");

} // namespace

class TestTombstones final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void covers_data();
    void covers();
    void madeElsewhere();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Database> m_database;
};

void TestTombstones::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), "no test database (is the PostgreSQL fixture running?)");
    m_database = std::make_unique<Database>();
    m_database->setConnectionString(m_db->connectionString());
    m_database->open();
}

void TestTombstones::cleanup()
{
    m_database.reset();
    m_db.reset();
}

void TestTombstones::covers_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("registeredDays"); // after the erasure; 0: no moment
    QTest::addColumn<bool>("covered");
    QTest::newRow("same address, another case, no moment") << kAddress.toUpper() << 0 << true;
    QTest::newRow("blanks around") << QStringLiteral(" ana.perez@hospital.example ") << 0 << true;
    QTest::newRow("an old copy of his row") << kAddress << -3 << true;
    QTest::newRow("registered again since") << kAddress << 2 << false;
    QTest::newRow("another address")
        << QStringLiteral("ana.perez@hospital.example.org") << 0 << false;
    QTest::newRow("no address") << QString() << 0 << false;
}

void TestTombstones::covers()
{
    QFETCH(QString, address);
    QFETCH(int, registeredDays);
    QFETCH(bool, covered);
    // The erasure is 10 days old: registeredDays -3 places the row 13 days back, before it, and
    // covered; 2 places it 8 days back, after it, and not covered.
    const QDateTime erased = QDateTime::currentDateTimeUtc().addDays(-10);
    Tombstones tombstones(*m_database);
    QVERIFY(!tombstones.forgottenAt(kAddress)); // no table yet: nobody forgotten
    tombstones.ensureTable();
    tombstones.add(kAddress, erased);
    // A second address ensures a match comes from the address itself rather than from the table
    // merely having rows.
    tombstones.add(QStringLiteral("luis@clinica.example"), erased);
    QCOMPARE(tombstones.covers(address,
                               registeredDays == 0 ? QDateTime() : erased.addDays(registeredDays)),
             covered);
}

// Rows copied from another database, with their own salts, match here; the
// table holds no address.
void TestTombstones::madeElsewhere()
{
    TestDatabase otherDb;
    Database other;
    other.setConnectionString(otherDb.connectionString());
    other.open();
    Tombstones there(other);
    there.ensureTable();
    // The same address twice, in two cases, gives two rows whose salts must differ.
    there.add(kAddress);
    there.add(kAddress.toLower());

    Tombstones here(*m_database);
    here.ensureTable();
    // Sal, Huella and Fecha are copied as they are into this database, so a match here rests only
    // on the address and each row's own salt.
    QSqlQuery rows = other.prepare(QStringLiteral("SELECT Sal, Huella, Fecha FROM Olvidados"));
    other.exec(rows);
    QStringList salts;
    while (rows.next()) {
        QVERIFY(!rows.value(1).toString().contains(QLatin1String("hospital")));
        salts.append(rows.value(0).toString());
        QSqlQuery copy = m_database->prepare(
            QStringLiteral("INSERT INTO Olvidados (Sal, Huella, Fecha) VALUES (?, ?, ?)"));
        for (int i = 0; i < 3; ++i)
            copy.addBindValue(rows.value(i));
        m_database->exec(copy);
    }
    QCOMPARE(salts.size(), 2);
    QVERIFY(salts[0] != salts[1]);
    // An upper-cased local part still matches, while a shorter address on the same domain does
    // not.
    QVERIFY(here.forgottenAt(QStringLiteral("ANA.PEREZ@hospital.example")).has_value());
    QVERIFY(!here.forgottenAt(QStringLiteral("ana@hospital.example")).has_value());
}

QTEST_GUILESS_MAIN(TestTombstones)
#include "tst_tombstones.moc"
