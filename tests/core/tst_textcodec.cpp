/*
 * Checks TextCodec, which turns bytes into text and back for UTF-8 and Windows-1252. detect picks
 * UTF-8 when there is a BOM or the bytes are valid UTF-8, and Windows-1252 otherwise, whatever an
 * XML declaration claims. decode returns the text with the encoding used and whether a BOM was
 * present. It also says whether the content declares UTF-8. encode writes '?' for characters
 * Windows-1252 lacks.
 */
#include "core/TextCodec.h"

#include <QTest>

class TestTextCodec final : public QObject
{
    Q_OBJECT

private slots:
    void detect_data();
    void detect();
    void windows1252HighBytes();
    void bomIsDropped();
    void encodeRoundTrip();
    void falseUtf8DeclarationKeepsAccents();
};

void TestTextCodec::detect_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    // Plain ASCII is valid UTF-8, so it counts as UTF-8.
    QTest::newRow("ascii") << QByteArray("plain") << true;
    // The BOM decides, even though the bytes after it are not valid UTF-8.
    QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF"
                                       "a\xE9")
                         << true;
    QTest::newRow("valid utf-8") << QByteArray("Espa\xC3\xB1"
                                               "a")
                                 << true;
    QTest::newRow("latin bytes") << QByteArray("Espa\xF1"
                                               "a")
                                 << false;
    // A UTF-8 declaration is ignored when the bytes are not valid UTF-8.
    QTest::newRow("declaration says utf-8, bytes are windows-1252")
        << QByteArray("<?xml version=\"1.0\" encoding='UTF-8'?><a b=\"\xE9\"/>") << false;
    QTest::newRow("declaration says utf-8, bytes are utf-8")
        << QByteArray("<?xml version=\"1.0\" encoding='UTF-8'?><a b=\"\xC3\xA9\"/>") << true;
    // A BOM outweighs a declaration naming windows-1252.
    QTest::newRow("declaration says windows-1252, bom")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" "
                      "encoding=\"windows-1252\"?><a/>")
        << true;
    QTest::newRow("declaration says windows-1252")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a b=\"\xE9\"/>") << false;
}

void TestTextCodec::detect()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QCOMPARE(TextCodec::detect(bytes) == TextEncoding::Utf8, utf8);
}

void TestTextCodec::windows1252HighBytes()
{
    // The high bytes decode to the punctuation and symbols shown, not to control characters.
    const QString text =
        TextCodec::decode(QByteArray("\x80\x91\x92\x93\x94\x85\x96\x97\x99\xC1vila")).text;
    QCOMPARE(text, QStringLiteral("€‘’“”…–—™Ávila"));
    // These two bytes have no Windows-1252 character and come through as the code points of the
    // same value.
    QCOMPARE(TextCodec::decodeWindows1252(QByteArray("\x81\x8D")),
             QString(QChar(0x81)) + QChar(0x8D));
}

void TestTextCodec::bomIsDropped()
{
    const TextCodec::Decoded decoded = TextCodec::decode(QByteArray("\xEF\xBB\xBF"
                                                                    "Ni\xC3\xB1o"));
    // The BOM is reported in hasBom but is not part of the text.
    QVERIFY(decoded.hasBom);
    QCOMPARE(decoded.text, QStringLiteral("Niño"));
}

void TestTextCodec::encodeRoundTrip()
{
    const QString text = QStringLiteral("Médico “Ávila” € 5");
    const QByteArray ansi = TextCodec::encode(text, TextEncoding::Windows1252);
    QCOMPARE(ansi, QByteArray("M\xE9"
                              "dico \x93\xC1vila\x94 \x80 5"));
    QCOMPARE(TextCodec::decodeWindows1252(ansi), text);
    // Each character outside Windows-1252 becomes one '?'.
    QCOMPARE(TextCodec::encode(QStringLiteral("日本"), TextEncoding::Windows1252),
             QByteArray("??"));
}

void TestTextCodec::falseUtf8DeclarationKeepsAccents()
{
    const QByteArray bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<a t=\"Presentaci\xF3n \x93M\xE9"
                           "dica\x94\"/>");
    const TextCodec::Decoded decoded = TextCodec::decode(bytes);
    // declaresUtf8 stays true while Windows-1252 is what was actually used, so the two can
    // disagree.
    QVERIFY(decoded.declaresUtf8);
    QCOMPARE(decoded.encoding, TextEncoding::Windows1252);
    QVERIFY(decoded.text.contains(QStringLiteral("Presentación “Médica”")));
    // Wrongly declared bytes must not produce replacement characters.
    QVERIFY(!decoded.text.contains(QChar::ReplacementCharacter));
}

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
