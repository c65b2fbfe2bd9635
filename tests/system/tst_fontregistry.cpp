#include "system/FontRegistry.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kSystemFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");

} // namespace

class TestFontRegistry final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addsAndRemovesForTheRun();
    void skipsWhatIsNoFont_data();
    void skipsWhatIsNoFont();
    void removesEverythingWhenFreed();

private:
    int applicationFontCount() const;

    QTemporaryDir m_dir;
    QString m_font;
};

void TestFontRegistry::initTestCase()
{
    if (!QFile::exists(kSystemFont))
        QSKIP("the DejaVu fonts are not installed");
    QVERIFY(m_dir.isValid());
    m_font = m_dir.filePath(QStringLiteral("Fuentes/Corvana.ttf"));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("Fuentes"))));
    QVERIFY(QFile::copy(kSystemFont, m_font));
    QFile garbage(m_dir.filePath(QStringLiteral("Fuentes/roto.ttf")));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("no es una fuente");
}

void TestFontRegistry::addsAndRemovesForTheRun()
{
    FontRegistry fonts;
    // Written the Windows way, in another case: still the same file.
    QString windowsName = m_dir.filePath(QStringLiteral("FUENTES/corvana.TTF"));
    windowsName.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QVERIFY(fonts.addFont(windowsName));
    QVERIFY(fonts.contains(m_font));
    QVERIFY(fonts.families(m_font).contains(QStringLiteral("DejaVu Sans Mono")));
    QVERIFY(fonts.addFont(m_font));
    QCOMPARE(applicationFontCount(), 1);

    QVERIFY(fonts.removeFont(windowsName));
    QVERIFY(!fonts.contains(m_font));
    QVERIFY(fonts.families(m_font).isEmpty());
    QVERIFY(!fonts.removeFont(m_font));
    QCOMPARE(applicationFontCount(), 0);
}

void TestFontRegistry::skipsWhatIsNoFont_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "Fuentes/falta.ttf";
    QTest::newRow("not a font") << "Fuentes/roto.ttf";
    QTest::newRow("folder") << "Fuentes";
}

void TestFontRegistry::skipsWhatIsNoFont()
{
    QFETCH(QString, name);
    FontRegistry fonts;
    QVERIFY(!fonts.addFont(m_dir.filePath(name)));
    QVERIFY(!fonts.contains(m_dir.filePath(name)));
    QVERIFY(fonts.addFont(m_font));
}

void TestFontRegistry::removesEverythingWhenFreed()
{
    {
        FontRegistry fonts;
        QVERIFY(fonts.addFont(m_font));
        QCOMPARE(applicationFontCount(), 1);
    }
    QCOMPARE(applicationFontCount(), 0);
}

// Application fonts get ids from 0 up; count those that still name families.
int TestFontRegistry::applicationFontCount() const
{
    int count = 0;
    for (int id = 0; id < 64; ++id)
        count += QFontDatabase::applicationFontFamilies(id).isEmpty() ? 0 : 1;
    return count;
}

QTEST_MAIN(TestFontRegistry)
#include "tst_fontregistry.moc"
