/*
 * Checks PathResolver, which maps a path written with backslashes and any letter case onto the
 * names on disk. initTestCase builds a small tree once in a temporary folder. resolve must return
 * each component's real spelling, and exists must find it. Where a component has no match, it and
 * everything after it keep their written spelling, with '/' as separator.
 */
#include "core/PathResolver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPathResolver final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resolve_data();
    void resolve();
    void missingStaysMissing();

private:
    QTemporaryDir m_dir;
};

void TestPathResolver::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir root(m_dir.path());
    QVERIFY(root.mkpath(QStringLiteral("interfaz/entrada")));
    QVERIFY(root.mkpath(QStringLiteral("Mis Documentos/PDF")));
    // Empty files are enough, since only their names are compared.
    for (const char* name :
         {"interfaz/entrada/intro.avi", "Mis Documentos/PDF/Ficha Técnica.pdf"}) {
        // The names are UTF-8 in the source, so the accented one is decoded as such.
        QFile file(root.filePath(QString::fromUtf8(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestPathResolver::resolve_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("real");
    QTest::newRow("as stored") << "interfaz/entrada/intro.avi"
                               << "interfaz/entrada/intro.avi";
    QTest::newRow("backslashes and capitals") << "interfaz\\entrada\\INTRO.AVI"
                                              << "interfaz/entrada/intro.avi";
    QTest::newRow("every component") << "INTERFAZ\\Entrada\\Intro.Avi"
                                     << "interfaz/entrada/intro.avi";
    QTest::newRow("blanks and accents") << "mis documentos\\pdf\\FICHA TÉCNICA.PDF"
                                        << "Mis Documentos/PDF/Ficha Técnica.pdf";
    // A trailing separator survives resolution.
    QTest::newRow("folder with trailing separator") << "INTERFAZ\\ENTRADA\\"
                                                    << "interfaz/entrada/";
}

void TestPathResolver::resolve()
{
    QFETCH(QString, written);
    QFETCH(QString, real);
    const QString base = m_dir.path() + QLatin1Char('/');
    QCOMPARE(PathResolver::resolve(base + written), base + real);
    QVERIFY(PathResolver::exists(base + written));
}

void TestPathResolver::missingStaysMissing()
{
    const QString base = m_dir.path() + QLatin1Char('/');
    // "INTERFAZ" resolves, but "nada" does not exist, so it and "Intro.avi" stay as written.
    QCOMPARE(PathResolver::resolve(base + QStringLiteral("INTERFAZ\\nada\\Intro.avi")),
             base + QStringLiteral("interfaz/nada/Intro.avi"));
    QVERIFY(!PathResolver::exists(base + QStringLiteral("interfaz\\nada\\intro.avi")));
    // fileExists is false for a folder, even one that exists.
    QVERIFY(!PathResolver::fileExists(base + QStringLiteral("interfaz")));
    // An empty path does not exist.
    QVERIFY(!PathResolver::exists(QString()));
}

QTEST_GUILESS_MAIN(TestPathResolver)
#include "tst_pathresolver.moc"
