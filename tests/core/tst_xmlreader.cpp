/*
 * Checks XmlReader, which loads XML from bytes or a file and exposes it as XmlItem nodes.
 * Attribute and child names match in any case, and the first match wins. Attribute values are
 * entity-decoded and trimmed, while element text is kept as written. Windows-1252 and UTF-8
 * documents decode alike, even under a false declaration. A document that fails to parse throws an
 * error naming the source and line, and the previously loaded document stays.
 */
#include "core/CorvanaError.h"
#include "core/XmlReader.h"

#include <QTest>

class TestXmlReader final : public QObject
{
    Q_OBJECT

private slots:
    void attributesDecodeAndTrim();
    void childrenIgnoreCase();
    void textAndCdata();
    void encodings_data();
    void encodings();
    void childCreateAppendsOnce();
    void badDocuments_data();
    void badDocuments();
    void missingFile();
};

void TestXmlReader::attributesDecodeAndTrim()
{
    XmlReader reader;
    // The second argument names the source; it appears in error messages.
    reader.loadFromData(
        "<r><e a=\"  &lt;b&gt; &amp; &quot;c&quot;  \" vacio=\"\" B=\"2\" b=\"3\"/></r>", "t.xml");
    const XmlAttributes attrs = reader.top().child(0).attributes();
    // Asked for as "A", the value has entities decoded and the outer spaces trimmed.
    QCOMPARE(attrs.value(QStringLiteral("A")), QStringLiteral("<b> & \"c\""));
    QVERIFY(attrs.contains(QStringLiteral("VACIO")));
    // An empty attribute is present with an empty value.
    QCOMPARE(attrs.value(QStringLiteral("vacio")), QString());
    // Both "B" and "b" exist, and the first in document order answers.
    QCOMPARE(attrs.value(QStringLiteral("b")), QStringLiteral("2"));
    // lines() keeps every attribute in order and original case, as name=value with decoded values.
    QCOMPARE(attrs.lines(), QStringList({"a=<b> & \"c\"", "vacio=", "B=2", "b=3"}));
}

void TestXmlReader::childrenIgnoreCase()
{
    XmlReader reader;
    reader.loadFromData("<r><!-- c --><uno/>texto<Dos n=\"1\"/><dos n=\"2\"/></r>", "t.xml");
    const XmlItem top = reader.top();
    // The comment and the text between elements are not counted as children.
    QCOMPARE(top.childCount(), 3);
    // Only elements are indexed, so "Dos" is at 1.
    QCOMPARE(top.indexOf(QStringLiteral("DOS")), 1);
    QCOMPARE(top.childNamed(QStringLiteral("dos")).attributes().value(QStringLiteral("n")),
             QStringLiteral("1"));
    QVERIFY(top.childNamed(QStringLiteral("tres")).isNull());
    // An index past the end gives a null item.
    QVERIFY(top.child(7).isNull());
}

void TestXmlReader::textAndCdata()
{
    XmlReader reader;
    reader.loadFromData("<r><Version> 1</Version><c><![CDATA[<b>x</b>]]></c></r>", "t.xml");
    // Element text keeps its leading space, unlike attribute values.
    QCOMPARE(reader.top().child(0).text(), QStringLiteral(" 1"));
    QCOMPARE(reader.top().child(1).cdata(), QStringLiteral("<b>x</b>"));
}

void TestXmlReader::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("windows-1252") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r n=\"Ca\xF1"
        "ada \x93"
        "A\x94\"/>");
    QTest::newRow("utf-8 declared, windows-1252 written")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r n=\"Ca\xF1"
                      "ada \x93"
                      "A\x94\"/>");
    QTest::newRow("utf-8 with bom")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?><r n=\"Ca\xC3\xB1"
                      "ada \xE2\x80\x9C"
                      "A\xE2\x80\x9D\"/>");
}

void TestXmlReader::encodings()
{
    QFETCH(QByteArray, bytes);
    XmlReader reader;
    reader.loadFromData(bytes, "t.xml");
    // Every encoding row must give the same text for the root element's attribute.
    QCOMPARE(reader.top().attributes().value(QStringLiteral("n")), QStringLiteral("Cañada “A”"));
}

void TestXmlReader::childCreateAppendsOnce()
{
    XmlReader reader;
    reader.loadFromData("<r/>", "t.xml");
    XmlItem top = reader.top();
    // childCreate returns an existing child whose name matches in any case, and appends one only
    // when none does.
    XmlItem general = top.childCreate(QStringLiteral("general"));
    QVERIFY(!general.isNull());
    general.childCreate(QStringLiteral("Version"));
    // "GENERAL" finds "general", so no second child is added.
    top.childCreate(QStringLiteral("GENERAL"));
    QCOMPARE(top.childCount(), 1);
    QCOMPARE(top.child(0).childCount(), 1);
    // A newly created element has empty text.
    QCOMPARE(top.child(0).child(0).text(), QString());
}

void TestXmlReader::badDocuments_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("where");
    // The line is counted from the newlines in the data; the truncation is reported at the last
    // line.
    QTest::newRow("truncated") << QByteArray("<r>\n  <general>\n    <Version>1</Ver") << "línea 3";
    QTest::newRow("mismatched") << QByteArray("<r>\n<a></b>\n</r>") << "línea 2";
    QTest::newRow("empty") << QByteArray() << "línea 1";
    QTest::newRow("bad attribute") << QByteArray("<r a=b/>") << "línea 1";
}

void TestXmlReader::badDocuments()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, where);
    XmlReader reader;
    // A good document is loaded first so the test can check that a failed load keeps it.
    reader.loadFromData("<bueno/>", "antes.xml");
    try {
        reader.loadFromData(bytes, QStringLiteral("DAT/SETTINGS.XML"));
        QFAIL("a bad document must throw");
    } catch (const CorvanaError& error) {
        QVERIFY2(error.message().contains(QStringLiteral("DAT/SETTINGS.XML")),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(where), qPrintable(error.message()));
    }
    // The document held before stays.
    QCOMPARE(reader.top().name(), QStringLiteral("bueno"));
}

void TestXmlReader::missingFile()
{
    XmlReader reader;
    // Nothing was loaded before, so top stays null after the failed load.
    QVERIFY_THROWS_EXCEPTION(CorvanaError,
                             reader.load(QStringLiteral("/nonexistent/SETTINGS.XML")));
    QVERIFY(reader.top().isNull());
}

QTEST_GUILESS_MAIN(TestXmlReader)
#include "tst_xmlreader.moc"
