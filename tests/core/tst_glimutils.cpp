/*
 * Table-driven checks of the free helper functions in GlimUtils. They cover appending a path
 * separator, replacing and removing characters, finding and counting comma-delimited words,
 * recognising yes-words, swapping colour bytes, upper-casing only a to z, and parsing decimal or
 * hex integers. Each _data slot fills a table that its twin slot fetches row by row. No set-up or
 * GUI is involved.
 */
#include "core/GlimUtils.h"

#include <QDir>
#include <QTest>

class TestGlimUtils final : public QObject
{
    Q_OBJECT

private slots:
    void addBackslash_data();
    void addBackslash();
    void addBackslashShortCuts();
    void replaceChars();
    void words_data();
    void words();
    void countWords_data();
    void countWords();
    void removeChars();
    void isYes_data();
    void isYes();
    void rgbToColor_data();
    void rgbToColor();
    void upperCaseOnlyChangesAToZ();
    void parseInteger_data();
    void parseInteger();
};

void TestGlimUtils::addBackslash_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString sep = QDir::separator();
    QTest::newRow("drive") << "C:"
                           << "C:";
    QTest::newRow("folder") << "C:\\Corvana"
                            << "C:\\Corvana" + sep;
    QTest::newRow("ends in backslash") << "C:\\Corvana\\"
                                       << "C:\\Corvana\\";
    QTest::newRow("ends in slash") << "/opt/corvana/"
                                   << "/opt/corvana/";
    QTest::newRow("unix folder") << "/opt/corvana"
                                 << "/opt/corvana" + sep;
    QTest::newRow("empty") << ""
                           << "";
}

void TestGlimUtils::addBackslash()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(AddBackslash(text), expected);
}

void TestGlimUtils::addBackslashShortCuts()
{
    // A 300-character input comes back cut to 255 characters.
    QCOMPARE(AddBackslashShort(QString(300, QLatin1Char('a'))).size(), 255);
    QCOMPARE(AddBackslashShort(QStringLiteral("/m")), QStringLiteral("/m") + QDir::separator());
}

void TestGlimUtils::replaceChars()
{
    // Each character of the from-list is replaced by the character at the same place in the
    // to-list.
    QCOMPARE(ReplaceChars(QStringLiteral("interfaz/entrada/fondo"), u"/", u"\\"),
             QStringLiteral("interfaz\\entrada\\fondo"));
    QCOMPARE(ReplaceChars(QStringLiteral("a/b\\c"), u"/\\", u"__"), QStringLiteral("a_b_c"));
    // The first occurrence in the from-list decides.
    QCOMPARE(ReplaceChars(QStringLiteral("aa"), u"aa", u"xy"), QStringLiteral("xx"));
    // The to-list here is two backslashes against a one-character from-list; with the lengths
    // unequal, the text comes back unchanged.
    QCOMPARE(ReplaceChars(QStringLiteral("a/b"), u"/", u"\\\\"), QStringLiteral("a/b"));
}

void TestGlimUtils::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("word");
    // start is 1-based, and delimiters are skipped rather than counted as empty words: in ",,a,b"
    // word 1 starts at 3 and word 2 at 5.
    QTest::newRow("leading delimiters") << ",,a,b" << 1 << 3 << "a";
    QTest::newRow("second") << ",,a,b" << 2 << 5 << "b";
    // A word number past the last word, an empty text or word 0 gives start 0 and an empty word.
    QTest::newRow("missing third") << "a,b" << 3 << 0 << "";
    QTest::newRow("third of 1,2,3") << "1,2,3" << 3 << 5 << "3";
    // Blanks are kept: N is position 1 and the comma 8, so word 2 starts at the blank at 9.
    QTest::newRow("not trimmed") << "NEGRITA, SUBRAYADO" << 2 << 9 << " SUBRAYADO";
    QTest::newRow("empty text") << "" << 1 << 0 << "";
    QTest::newRow("zero") << "a,b" << 0 << 0 << "";
}

void TestGlimUtils::words()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(int, start);
    QFETCH(QString, word);
    QCOMPARE(WordStart(n, text, u","), start);
    QCOMPARE(GetWord(n, text, u","), word);
}

void TestGlimUtils::countWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("two long words") << "NEGRITA,CURSIVA" << 2;
    // A final one-character word with nothing after it is not counted: "1,2,3" gives 2 and "a"
    // gives 0. "a,b," counts both letters because a delimiter follows b.
    QTest::newRow("last single letter ignored") << "1,2,3" << 2;
    QTest::newRow("12,34") << "12,34" << 2;
    QTest::newRow("one letter") << "a" << 0;
    QTest::newRow("two letters") << "ab" << 1;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("trailing delimiter") << "a,b," << 2;
    QTest::newRow("only delimiters") << ",,," << 0;
}

void TestGlimUtils::countWords()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(CountWords(text, u","), count);
}

void TestGlimUtils::removeChars()
{
    // Every listed character is dropped wherever it occurs, CR and LF included.
    QCOMPARE(RemoveChars(QStringLiteral("a;b\r\nc;"), u";\r\n"), QStringLiteral("abc"));
    // Empty input gives empty output.
    QCOMPARE(RemoveChars(QString(), u";"), QString());
}

void TestGlimUtils::isYes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("yes");
    QTest::newRow("si") << "si" << true;
    QTest::newRow("Sí") << "Sí" << true;
    QTest::newRow("sí") << "sí" << true;
    QTest::newRow("true") << "true" << true;
    QTest::newRow("verdadero") << "verdadero" << true;
    // Matching is exact. "SÍ" with a capital accented I, the single letter "S", the English "yes"
    // and " SI" with a leading blank are all refused.
    QTest::newRow("SÍ capital accent") << "SÍ" << false;
    QTest::newRow("S") << "S" << false;
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("blank before SI") << " SI" << false;
    QTest::newRow("empty") << "" << false;
}

void TestGlimUtils::isYes()
{
    QFETCH(QString, text);
    QFETCH(bool, yes);
    QCOMPARE(IsYes(text), yes);
}

void TestGlimUtils::rgbToColor_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("color");
    // The first and third bytes swap: 0xFF0000 becomes 0x0000FF = 255 and 0x123456 becomes
    // 0x563412. Grey and white are symmetric and stay the same.
    QTest::newRow("red") << 0xFF0000 << 255;
    QTest::newRow("blue") << 255 << 16711680;
    QTest::newRow("grey") << 0x808080 << 0x808080;
    QTest::newRow("mixed") << 0x123456 << 0x563412;
    QTest::newRow("white") << 0xFFFFFF << 0xFFFFFF;
    // The expected value uses C++ division and remainder, which truncate toward zero: -1 / 65536 =
    // 0, (-1 % 65536) / 256 = 0 and (-1 % 256) * 65536 = -65536, so the result is -65536.
    QTest::newRow("negative truncates toward zero")
        << -1 << (-1 / 65536 + ((-1 % 65536) / 256) * 256 + (-1 % 256) * 65536);
}

void TestGlimUtils::rgbToColor()
{
    QFETCH(int, value);
    QFETCH(int, color);
    QCOMPARE(RGBToColor(value), color);
}

void TestGlimUtils::upperCaseOnlyChangesAToZ()
{
    // Only ASCII a to z change: í, ñ and ú stay lower-case, and the underscore is left alone.
    QCOMPARE(UpperCaseAZ(QStringLiteral("sí, ñandú _anterior")),
             QStringLiteral("Sí, ñANDú _ANTERIOR"));
}

void TestGlimUtils::parseInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << "800" << true << 800;
    // Hex takes a $ or 0x prefix. A leading blank is accepted but a trailing one is not.
    QTest::newRow("dollar hex") << "$FF0000" << true << 0xFF0000;
    QTest::newRow("0x hex") << "0x10" << true << 16;
    QTest::newRow("negative") << "-1" << true << -1;
    QTest::newRow("leading blank") << " 12" << true << 12;
    // All 32 bits set wrap to -1 instead of failing.
    QTest::newRow("wraps 32 bits") << "$FFFFFFFF" << true << -1;
    QTest::newRow("trailing blank") << "12 " << false << 0;
    QTest::newRow("word") << "ancho" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    // A failed parse returns no value; the value column is then 0 and is not compared.
    QTest::newRow("dollar only") << "$" << false << 0;
}

void TestGlimUtils::parseInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const std::optional<int> parsed = ParseInteger(text);
    QCOMPARE(parsed.has_value(), ok);
    if (ok)
        QCOMPARE(*parsed, value);
}

QTEST_GUILESS_MAIN(TestGlimUtils)
#include "tst_glimutils.moc"
