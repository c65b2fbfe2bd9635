/*
 * Exercises TCorvanaOrder, which gathers chosen reference numbers from comma-separated text, loads
 * an XML catalogue of numbered ref elements and lists that catalogue as ReferenceLine rows marked
 * chosen or not. Each test writes its catalogue into a fresh temporary folder through
 * writeCatalogue and loads it with LoadCatalogue. It then calls AddReferences and reads the result
 * back through pedido, ListReferences or FindReference. The data rows fix how words are split,
 * trimmed, de-duplicated and sorted, which refs get listed and how their text is decoded. They
 * also check that a failed load throws CorvanaError while the previous catalogue and choice stay
 * in place.
 */
#include "core/CorvanaError.h"
#include "data/CorvanaOrder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

class TestCorvanaOrder final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void addReferences_data();
    void addReferences();
    void largeListFromOneCommand();
    void listReferences_data();
    void listReferences();
    void utf8TextInAWindows1252File();
    void findReferenceMatchesExactly();
    void loadingASectionForgetsTheChoice();
    void badCatalogueKeepsThePrevious_data();
    void badCatalogueKeepsThePrevious();

private:
    // Writes content to name inside the test folder and returns the full path; the path is
    // returned even when the file could not be opened, in which case nothing is written.
    QString writeCatalogue(const QString& name, const QByteArray& content);

    // Recreated by init before every test function, so each test writes into an empty folder;
    // replacing it destroys the previous QTemporaryDir, which by default removes its folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// The prefix expected at the start of listed rows 0, 2, 4 and so on; rows 1, 3 and so on carry
// their text alone, as the listReferences rows show.
const QString kBand = QStringLiteral("<BODY bgcolor=\"#c0c0c0\"> ");

// Wraps ref elements in a UTF-8 XML declaration and the referencias root element, the shape every
// catalogue in these tests has.
QByteArray catalogue(const QByteArray& refs)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<referencias>\n" + refs +
           "\n</referencias>\n";
}

} // namespace

void TestCorvanaOrder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestCorvanaOrder::writeCatalogue(const QString& name, const QByteArray& content)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// Each row gives the texts passed to AddReferences, one call each, and the pedido expected after
// them all. The rows show words split at commas, trimmed, repeats dropped and the result sorted as
// text with case ignored: in the last row "9,10,1" then b, A, a, B give 1, 10, 9, A, b, because
// "10" sorts before "9" and the later a and B count as repeats of A and b.
void TestCorvanaOrder::addReferences_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("blank after comma") << QStringList{"3, 1,3"} << QStringList{"1", "3"};
    QTest::newRow("one word of two characters") << QStringList{"12"} << QStringList{"", "12"};
    QTest::newRow("then 2,12 adds only 2")
        << QStringList{"12", "2,12"} << QStringList{"", "12", "2"};
    QTest::newRow("empty text") << QStringList{""} << QStringList{};
    QTest::newRow("one character") << QStringList{"5"} << QStringList{"5"};
    QTest::newRow("last word of one character") << QStringList{"10,7"} << QStringList{"10", "7"};
    QTest::newRow("commas run together") << QStringList{",1,,2,"} << QStringList{"", "1", "2"};
    QTest::newRow("blank word") << QStringList{" , 7"} << QStringList{"", "7"};
    QTest::newRow("text order, case ignored")
        << QStringList{"9,10,1", "b", "A", "a", "B"} << QStringList{"1", "10", "9", "A", "b"};
}

void TestCorvanaOrder::addReferences()
{
    QFETCH(QStringList, calls);
    QFETCH(QStringList, expected);
    TCorvanaOrder order;
    for (const QString& text : calls)
        order.AddReferences(text);
    // pedido is compared whole, so both order and the absence of duplicates are checked.
    QCOMPARE(order.pedido(), expected);
}

void TestCorvanaOrder::largeListFromOneCommand()
{
    // A movie's whole catalogue at once, in its own order, with repeats.
    constexpr int count = 40000;
    QStringList words;
    for (int n = count; n >= 1; --n)
        words.append(QString::number(n));
    // The padded " 12 " and the trailing "7" repeat numbers already in the list, and the "5" added
    // before is among them too, so the size stays at exactly 40000 only if trimming and
    // de-duplication hold across calls.
    words.append(QStringLiteral(" 12 "));
    words.append(QStringLiteral("7"));
    TCorvanaOrder order;
    order.AddReferences(QStringLiteral("5"));
    order.AddReferences(words.join(QLatin1Char(',')));
    QStringList expected;
    for (int n = 1; n <= count; ++n)
        expected.append(QString::number(n));
    // Sorted as strings, not numbers, to match pedido's text order, where "10" comes before "2".
    std::sort(expected.begin(), expected.end());
    QCOMPARE(order.pedido().size(), count);
    QCOMPARE(order.pedido(), expected);
}

// Each row gives the refs inside the catalogue, the chosen text, and the texts and marks
// ListReferences should produce. The rows fit a listing that looks up "1", "2", "3" and so on in
// turn and stops at the first number missing: refs 1, 2 and 4 give only two rows, and a catalogue
// whose only ref is numbered "01" lists nothing.
void TestCorvanaOrder::listReferences_data()
{
    QTest::addColumn<QByteArray>("refs");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<bool>>("marks");
    QTest::newRow("1, 2, 4 lists two")
        << QByteArray("<ref num=\"1\"><![CDATA[Uno]]></ref><ref num=\"2\"><![CDATA[<i>Dos</i>]]>"
                      "</ref><ref num=\"4\"><![CDATA[Cuatro]]></ref>")
        << "2" << QStringList{kBand + "Uno", "<i>Dos</i>"} << QList<bool>{false, true};
    QTest::newRow("document order does not matter")
        << QByteArray("<ref num=\"3\"><![CDATA[Tres]]></ref><ref num=\"2\"><![CDATA[Dos]]></ref>"
                      "<ref num=\"1\"><![CDATA[Uno]]></ref>")
        << "1,3" << QStringList{kBand + "Uno", "Dos", kBand + "Tres"}
        << QList<bool>{true, false, true};
    QTest::newRow("num 01 is not 1") << QByteArray("<ref num=\"01\"><![CDATA[Uno]]></ref>") << "1"
                                     << QStringList{} << QList<bool>{};
    // Only CDATA content becomes the text: plain element text and an empty element both give an
    // empty text, yet each still gets a row.
    QTest::newRow("without CDATA")
        << QByteArray("<ref num=\"1\">texto sin CDATA</ref><ref num=\"2\"/>") << ""
        << QStringList{kBand, ""} << QList<bool>{false, false};
    QTest::newRow("duplicate number: the first counts")
        << QByteArray("<ref num=\"1\"><![CDATA[Primero]]></ref><ref num=\"1\"><![CDATA[Segundo]]>"
                      "</ref>")
        << "" << QStringList{kBand + "Primero"} << QList<bool>{false};
    QTest::newRow("UTF-8 text") << QByteArray("<ref num=\"1\"><![CDATA[Ca\xC3\xB1"
                                              "ada, J. \xE2\x80\x9C"
                                              "Estudio\xE2\x80\x9D "
                                              "a\xC3\xB1o 2004]]></ref>")
                                << ""
                                << QStringList{kBand +
                                               QString::fromUtf8("Cañada, J. “Estudio” año 2004")}
                                << QList<bool>{false};
    // The CDATA here holds Windows-1252 bytes although the file declares UTF-8; the expected text
    // shows them decoded as Windows-1252.
    QTest::newRow("Windows-1252 text under a UTF-8 declaration")
        << QByteArray("<ref num=\"1\"><![CDATA[Ca\xF1"
                      "ada, J. \x93"
                      "Estudio\x94]]></ref>")
        << "" << QStringList{kBand + QString::fromUtf8("Cañada, J. “Estudio”")}
        << QList<bool>{false};
    // The element name must match with case and sit directly under the root, while the attribute
    // written NUM is still read as the number.
    QTest::newRow("only direct children named ref exactly")
        << QByteArray("<REF num=\"1\"><![CDATA[Mayusculas]]></REF><grupo><ref num=\"1\"><![CDATA["
                      "Nieto]]></ref></grupo><ref NUM=\"1\" otro=\"x\"><![CDATA[Bueno]]></ref>")
        << "" << QStringList{kBand + "Bueno"} << QList<bool>{false};
    QTest::newRow("without num") << QByteArray("<ref><![CDATA[Sin numero]]></ref>") << ""
                                 << QStringList{} << QList<bool>{};
}

void TestCorvanaOrder::listReferences()
{
    QFETCH(QByteArray, refs);
    QFETCH(QString, chosen);
    QFETCH(QStringList, texts);
    QFETCH(QList<bool>, marks);
    TCorvanaOrder order;
    order.LoadCatalogue(writeCatalogue(QStringLiteral("REFERENCIAS.XML"), catalogue(refs)));
    order.AddReferences(chosen);
    // The list starts with a stale row so the comparison proves ListReferences replaces its
    // contents rather than appending.
    QList<ReferenceLine> list{{QStringLiteral("vieja"), true}};
    order.ListReferences(list);
    QStringList gotTexts;
    QList<bool> gotMarks;
    for (const ReferenceLine& line : list) {
        gotTexts.append(line.text);
        gotMarks.append(line.chosen);
    }
    QCOMPARE(gotTexts, texts);
    QCOMPARE(gotMarks, marks);
}

void TestCorvanaOrder::utf8TextInAWindows1252File()
{
    // A comment in Windows-1252 makes the file as a whole not UTF-8.
    TCorvanaOrder order;
    // The declaration says windows-1252, yet ref 1 holds UTF-8 bytes and ref 2 a Windows-1252
    // byte; the expected texts show each CDATA decoded on its own.
    order.LoadCatalogue(writeCatalogue(
        QStringLiteral("mixto.xml"),
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<referencias><!-- a\xF1o -->"
        "<ref num=\"1\"><![CDATA[Espa\xC3\xB1"
        "a \xE2\x80\x94 1]]></ref>"
        "<ref num=\"2\"><![CDATA[Espa\xF1"
        "a]]></ref></referencias>"));
    QList<ReferenceLine> list;
    order.ListReferences(list);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].text, kBand + QString::fromUtf8("España — 1"));
    // Text that is not UTF-8 is kept as read rather than garbled.
    QCOMPARE(list[1].text, QString::fromUtf8("España"));
}

void TestCorvanaOrder::findReferenceMatchesExactly()
{
    TCorvanaOrder order;
    QList<ReferenceLine> list;
    order.ListReferences(list); // nothing loaded yet
    QVERIFY(list.isEmpty());
    // With nothing loaded FindReference gives a null element instead of throwing.
    QVERIFY(order.FindReference(QStringLiteral("ref"), QStringLiteral("1")).isNull());

    order.LoadCatalogue(writeCatalogue(
        QStringLiteral("r.xml"),
        catalogue(
            "<ref num=\"01\"><![CDATA[Cero uno]]></ref><ref num=\"1\"><![CDATA[Uno]]></ref>")));
    // num is matched as a string, so "01" and "1" are different refs.
    QCOMPARE(order.FindReference(QStringLiteral("ref"), QStringLiteral("01")).cdata(),
             QStringLiteral("Cero uno"));
    QCOMPARE(order.FindReference(QStringLiteral("ref"), QStringLiteral("1")).cdata(),
             QStringLiteral("Uno"));
    // Element names are matched with case, so "Ref" finds nothing.
    QVERIFY(order.FindReference(QStringLiteral("Ref"), QStringLiteral("1")).isNull());
    QVERIFY(order.FindReference(QStringLiteral("ref"), QStringLiteral("2")).isNull());
}

void TestCorvanaOrder::loadingASectionForgetsTheChoice()
{
    TCorvanaOrder order;
    order.LoadCatalogue(
        writeCatalogue(QStringLiteral("a.xml"), catalogue("<ref num=\"1\"><![CDATA[A1]]></ref>")));
    // AddReferences does not check the catalogue: 2 is kept although only ref 1 exists.
    order.AddReferences(QStringLiteral("1,2"));
    QCOMPARE(order.pedido(), QStringList({"1", "2"}));
    order.LoadCatalogue(
        writeCatalogue(QStringLiteral("b.xml"), catalogue("<ref num=\"1\"><![CDATA[B1]]></ref>")));
    // Loading another catalogue clears the chosen list.
    QVERIFY(order.pedido().isEmpty());
    QList<ReferenceLine> list;
    order.ListReferences(list);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].text, kBand + QStringLiteral("B1"));
    QVERIFY(!list[0].chosen);
}

void TestCorvanaOrder::badCatalogueKeepsThePrevious_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("mentions");
    QTest::newRow("missing") << QByteArray() << "No se ha podido leer";
    QTest::newRow("not XML") << QByteArray("<referencias><ref num=\"1\"></referencias>")
                             << "no es un documento XML válido";
}

void TestCorvanaOrder::badCatalogueKeepsThePrevious()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, mentions);
    TCorvanaOrder order;
    order.LoadCatalogue(
        writeCatalogue(QStringLiteral("a.xml"), catalogue("<ref num=\"1\"><![CDATA[A1]]></ref>")));
    order.AddReferences(QStringLiteral("1"));
    // An empty content uses a path inside a subfolder that was never created, so no file can be
    // there.
    const QString bad = content.isEmpty() ? m_dir->filePath(QStringLiteral("XML/NADA.XML"))
                                          : writeCatalogue(QStringLiteral("bad.xml"), content);
    try {
        order.LoadCatalogue(bad);
        // LoadCatalogue must throw; reaching this line means the bad file was accepted.
        QFAIL("loaded");
    } catch (const CorvanaError& e) {
        QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
    }
    // After the failed load both the earlier choice and the earlier catalogue remain, with ref 1
    // still marked chosen.
    QCOMPARE(order.pedido(), QStringList({"1"}));
    QList<ReferenceLine> list;
    order.ListReferences(list);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].text, kBand + QStringLiteral("A1"));
    QVERIFY(list[0].chosen);
}

QTEST_GUILESS_MAIN(TestCorvanaOrder)
#include "tst_corvanaorder.moc"
