/*
 * Tests the helpers behind the registration screen's choice lists. SplitChoiceLines breaks text
 * into lines. SortChoices orders entries the Spanish way, ignoring case. ReadChoiceList reads a
 * list file in either encoding under a Windows-style name and returns its entries sorted.
 * FindChoice looks an entry up ignoring case. Each data-driven test has a _data function that
 * fills the columns its slot takes back with QFETCH, one run per row. The last test reads the
 * sample lists shipped in the presentation folder.
 */
#include "core/CorvanaError.h"
#include "visit/RegistroChoices.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The registration screen's choice lists: lines, encodings and order.
class TestFormRegistroChoices final : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void sortedInSpanishIgnoringCase_data();
    void sortedInSpanishIgnoringCase();
    void readsWindows1252AndUtf8_data();
    void readsWindows1252AndUtf8();
    void missingFile();
    void findIgnoresCase();
    void sampleLists();
};

void TestFormRegistroChoices::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    // Empty text yields no entry at all, not one empty entry.
    QTest::newRow("empty file") << "" << QStringList{};
    QTest::newRow("no final break") << "a\r\nb" << QStringList{"a", "b"};
    // A final break only ends the last line, so "a\r\nb\r\n" gives the same two entries as
    // "a\r\nb".
    QTest::newRow("final break adds none") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("LF only") << "a\nb\n" << QStringList{"a", "b"};
    // Only the last break is dropped: "a\r\n\r\nb\n\n" gives a, empty, b, empty, because the final
    // "\n" merely ends the empty fourth line.
    QTest::newRow("empty lines kept") << "a\r\n\r\nb\n\n" << QStringList{"a", "", "b", ""};
    QTest::newRow("one break") << "\r\n" << QStringList{""};
    // Entries are not trimmed; surrounding spaces survive.
    QTest::newRow("blanks kept") << " a \r\n" << QStringList{" a "};
}

void TestFormRegistroChoices::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QCOMPARE(SplitChoiceLines(text), entries);
}

void TestFormRegistroChoices::sortedInSpanishIgnoringCase_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("sorted");
    // An accented capital sorts with its plain letter, not after Z. Álava comes before Albacete
    // because "la" precedes "lb", and Ávila comes after Asturias because "v" follows "s".
    QTest::newRow("accents with their letter")
        << QStringList{"Badajoz", "Ávila", "Albacete", "Zamora", "Álava", "Asturias"}
        << QStringList{"Álava", "Albacete", "Asturias", "Ávila", "Badajoz", "Zamora"};
    QTest::newRow("case ignored") << QStringList{"urología", "Cardiología", "alergología"}
                                  << QStringList{"alergología", "Cardiología", "urología"};
    // The empty entry sorts first, and "b" and "B" keep their input order, so the sort must be
    // stable.
    QTest::newRow("empty first, equal entries keep their order")
        << QStringList{"b", "B", "", "a"} << QStringList{"", "a", "b", "B"};
    // Ñ is its own letter, between n and o.
    QTest::newRow("ñ after n") << QStringList{"Ñu", "Oro", "Nube"}
                               << QStringList{"Nube", "Ñu", "Oro"};
}

void TestFormRegistroChoices::sortedInSpanishIgnoringCase()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, sorted);
    SortChoices(entries);
    QCOMPARE(entries, sorted);
}

void TestFormRegistroChoices::readsWindows1252AndUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each row holds the same three names in a different encoding. The BOM row also uses LF breaks
    // and has no final break. Every row must give the same result.
    QTest::newRow("Windows-1252") << QByteArray("Zamora\r\n\xC1vila\r\nAlbacete\r\n");
    QTest::newRow("UTF-8") << QByteArray("Zamora\r\n\xC3\x81vila\r\nAlbacete\r\n");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFZamora\nÁvila\nAlbacete");
}

void TestFormRegistroChoices::readsWindows1252AndUtf8()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("dat"))));
    QFile file(dir.filePath(QStringLiteral("dat/provincias.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // Named as the program names it: Windows separators, another case.
    const QStringList entries = ReadChoiceList(dir.path() + QStringLiteral("/DAT\\PROVINCIAS.TXT"));
    // The result is sorted, not in file order.
    QCOMPARE(entries, (QStringList{"Albacete", "Ávila", "Zamora"}));
}

void TestFormRegistroChoices::missingFile()
{
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/DAT\\ESPECIALIDADES.TXT");
    try {
        ReadChoiceList(name);
        QFAIL("no error for a missing file");
    } catch (const CorvanaError& error) {
        // The message shows the name as given, with its backslash turned into a slash. The test
        // passes the message as the failure text so a mismatch prints it.
        QVERIFY2(error.message().startsWith(
                     QStringLiteral("Cannot open file \"%1/DAT/").arg(dir.path())),
                 qPrintable(error.message()));
        QVERIFY(error.message().contains(QStringLiteral("ESPECIALIDADES.TXT\". ")));
        // The system's reason follows.
        QVERIFY(!error.message().endsWith(QStringLiteral("\". ")));
    }
}

void TestFormRegistroChoices::findIgnoresCase()
{
    // The list holds an empty entry and a duplicate. FindChoice returns the first matching index,
    // so the repeated Ávila gives 2, the empty string gives 0, and no match gives -1.
    const QStringList entries{"", "Cardiología", "Ávila", "Ávila"};
    QCOMPARE(FindChoice(entries, QStringLiteral("CARDIOLOGÍA")), 1);
    QCOMPARE(FindChoice(entries, QStringLiteral("ávila")), 2);
    QCOMPARE(FindChoice(entries, QStringLiteral("")), 0);
    QCOMPARE(FindChoice(entries, QStringLiteral("Homeopatía")), -1);
}

void TestFormRegistroChoices::sampleLists()
{
    // These are real list files from the test support folder, so the counts depend on their
    // contents; neither list may contain an empty entry.
    const QString dat = (testpaths::presentationDir() + QStringLiteral("/DAT/"));
    const QStringList provinces = ReadChoiceList(dat + QStringLiteral("PROVINCIAS.TXT"));
    QCOMPARE(provinces.size(), 52);
    QVERIFY(!provinces.contains(QString()));
    QVERIFY(provinces.indexOf(QStringLiteral("Ávila")) <
            provinces.indexOf(QStringLiteral("Badajoz")));
    const QStringList specialities = ReadChoiceList(dat + QStringLiteral("ESPECIALIDADES.TXT"));
    QVERIFY(specialities.size() >= 40);
    QVERIFY(specialities.contains(QStringLiteral("Cardiología")));
    QVERIFY(!specialities.contains(QString()));
}

// The tests run under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestFormRegistroChoices)
#include "tst_formregistrochoices.moc"
