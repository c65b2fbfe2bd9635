/*
 * Tests ConsentRecords, the rows of the Consentimientos table, against a fresh TestDatabase for
 * each test. init opens a Database on that fixture, and cleanup drops both. Rows go in through
 * add(user, version, hash, kiosk, communications, moment) and come back through forUser() and
 * latest(). Some tests open a second, named connection with direct() to see the raw columns and
 * stored values. covers() decides whether a user's latest record answers for a given ConsentText
 * by matching both its version and the hash of its text.
 */
#include "data/Database.h"
#include "privacy/ConsentRecords.h"
#include "privacy/ConsentText.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimeZone>

#include <memory>

// The consent records on SQLite, and again on the PostgreSQL test server.
class TestConsentRecords final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void createdOnceWithTheAgreedColumns();
    void storedAndReadBack();
    void latestOfEach();
    void covers_data();
    void covers();

private:
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<Database> m_database;
};

void TestConsentRecords::init()
{
    m_test = std::make_unique<TestDatabase>();
    QVERIFY(m_test->isValid());
    m_database = std::make_unique<Database>();
    m_database->setConnectionString(m_test->connectionString());
    m_database->open();
}

void TestConsentRecords::cleanup()
{
    // The Database is reset before the TestDatabase that supplies its connection string, undoing
    // init in reverse.
    m_database.reset();
    m_test.reset();
}

void TestConsentRecords::createdOnceWithTheAgreedColumns()
{
    ConsentRecords::createTable(*m_database);
    ConsentRecords::createTable(*m_database); // a second open finds it there
    ConsentRecords(*m_database)
        .add(7, QStringLiteral("1"), QStringLiteral("ab"), QStringLiteral("K"), false,
             QDateTime::currentDateTimeUtc());
    // Another kiosk opening the same database later keeps what is there.
    Database other;
    // A second Database on the same server calls createTable again, and the record added through
    // the first must still be there, so createTable keeps an existing table and its rows.
    other.setConnectionString(m_test->connectionString());
    other.open();
    ConsentRecords::createTable(other);
    QCOMPARE(ConsentRecords(other).forUser(7).size(), 1);

    // A raw QSqlDatabase from the fixture, under the connection name columns, reads the table as
    // stored.
    QSqlDatabase direct = m_test->direct(QStringLiteral("columns"));
    {
        QSqlQuery query(direct);
        QVERIFY(query.exec(QStringLiteral("SELECT * FROM Consentimientos")));
        QStringList columns;
        // Names are lower-cased because PostgreSQL folds unquoted names to lower case while SQLite
        // keeps them as written.
        for (int i = 0; i < query.record().count(); ++i)
            columns.append(query.record().fieldName(i).toLower());
        QCOMPARE(columns, (QStringList{"idconsentimiento", "idglobal", "idusuario", "version",
                                       "huella", "momento", "kiosco", "comunicaciones", "baja"}));
    }
    // The handle is closed and emptied before removeDatabase, which otherwise warns that the
    // connection is still in use.
    direct.close();
    direct = {};
    QSqlDatabase::removeDatabase(QStringLiteral("columns"));
}

void TestConsentRecords::storedAndReadBack()
{
    ConsentRecords records(*m_database); // the table is made at first use too
    // 09:05:07.450 at UTC+1 is expected back as 08:05:07 UTC, the milliseconds dropped.
    const QDateTime moment(QDate(2026, 3, 1), QTime(9, 5, 7, 450), QTimeZone(3600));
    const ConsentRecord added = records.add(3, QStringLiteral("2026-01"), QStringLiteral("c0ffee"),
                                            QStringLiteral("Estand Madrid"), true, moment);
    QVERIFY(added.id > 0);
    // idGlobal must be a lower-case UUID in 8-4-4-4-12 hex groups, with no braces.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                               "[0-9a-f]{12}$"))
                 .match(added.idGlobal)
                 .hasMatch(),
             qPrintable(added.idGlobal));

    // As stored: the moment in UTC, to the second.
    QSqlDatabase direct = m_test->direct(QStringLiteral("stored"));
    {
        QSqlQuery query(direct);
        QVERIFY(query.exec(QStringLiteral("SELECT IdGlobal, IdUsuario, Version, Huella, Momento, "
                                          "Kiosco, Comunicaciones, Baja FROM Consentimientos")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), added.idGlobal);
        QCOMPARE(query.value(1).toInt(), 3);
        QCOMPARE(query.value(2).toString(), QStringLiteral("2026-01"));
        QCOMPARE(query.value(3).toString(), QStringLiteral("c0ffee"));
        QCOMPARE(query.value(4).toString(), QStringLiteral("2026-03-01T08:05:07Z"));
        QCOMPARE(query.value(5).toString(), QStringLiteral("Estand Madrid"));
        // The communications flag is stored as 1, and Baja stays NULL while no withdrawal is
        // recorded.
        QCOMPARE(query.value(6).toInt(), 1);
        QVERIFY(query.value(7).isNull());
        QVERIFY(!query.next());
    }
    direct.close();
    direct = {};
    QSqlDatabase::removeDatabase(QStringLiteral("stored"));

    const QList<ConsentRecord> read = records.forUser(3);
    QCOMPARE(read.size(), 1);
    const ConsentRecord& r = read.first();
    QCOMPARE(r.id, added.id);
    QCOMPARE(r.idGlobal, added.idGlobal);
    // Read back, the moment is the truncated UTC value, and add() already returned that same
    // truncated moment.
    QCOMPARE(r.moment, QDateTime(QDate(2026, 3, 1), QTime(8, 5, 7), QTimeZone::utc()));
    QCOMPARE(r.moment, added.moment);
    QCOMPARE(r.kiosk, QStringLiteral("Estand Madrid"));
    QVERIFY(r.communications);
    QVERIFY(!r.withdrawn.isValid());
}

void TestConsentRecords::latestOfEach()
{
    ConsentRecords records(*m_database);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    records.add(1, QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("K"), true, now);
    records.add(2, QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("K"), false, now);
    const ConsentRecord last =
        records.add(1, QStringLiteral("2"), QStringLiteral("b"), QStringLiteral("K"), false, now);
    // User 1 has two records and latest() gives the one added last; user 3 has none, so latest()
    // gives an empty result.
    QCOMPARE(records.forUser(1).size(), 2);
    QCOMPARE(records.latest(1)->idGlobal, last.idGlobal);
    QCOMPARE(records.latest(1)->version, QStringLiteral("2"));
    QCOMPARE(records.latest(2)->version, QStringLiteral("1"));
    QVERIFY(!records.latest(3));
    // Each record its own UUID.
    QVERIFY(records.forUser(1).first().idGlobal != last.idGlobal);
}

void TestConsentRecords::covers_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QByteArray>("text"); // null: no record
    QTest::addColumn<bool>("covered");
    QTest::newRow("the same text") << "2" << QByteArray("Texto B") << true;
    QTest::newRow("an earlier version") << "1" << QByteArray("Texto B") << false;
    QTest::newRow("the text changed, not its version") << "2" << QByteArray("Texto A") << false;
    QTest::newRow("never accepted") << "2" << QByteArray() << false;
}

void TestConsentRecords::covers()
{
    QFETCH(QString, version);
    QFETCH(QByteArray, text);
    QFETCH(bool, covered);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("c.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Texto B");
    file.close();
    // The shown text is version 2 of "Texto B"; a record covers it only when both its version and
    // its hash of the text match.
    const ConsentText shown =
        ConsentText::load(file.fileName(), QStringLiteral("2"), QStringLiteral("Acepto"), {});
    ConsentRecords records(*m_database);
    // A null text adds no row, so latest(5) is empty and covers() must return false.
    if (!text.isNull())
        records.add(5, version, ConsentText::hashOf(QString::fromUtf8(text)), QStringLiteral("K"),
                    false, QDateTime::currentDateTimeUtc());
    QCOMPARE(ConsentRecords::covers(records.latest(5), shown), covered);
}

QTEST_GUILESS_MAIN(TestConsentRecords)
#include "tst_consentrecords.moc"
