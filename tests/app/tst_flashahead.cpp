// The Flash page made ahead (a web engine process with Ruffle compiled) waits
// only when the presentation plays Flash movies: the main window is started
// on copies of the sample whose movies are HTML or Flash.
#include "app/Principal.h"
#include "controls/ErrorBox.h"
#include "controls/MessageBoxes.h"
#include "movie/MoviePlayerPage.h"
#include "movie/WebEngine.h"
#include "screens/FormContainer.h"
#include "support/SampleCopy.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>

namespace {

// Longer than the main window waits after its first screen before making one.
constexpr int kAheadWithin = 5000;

// Pages made ahead wait, owned by the engine's profile, until a player takes one.
QList<MoviePlayerPage*> waitingPages()
{
    return WebEngine::profile()->findChildren<MoviePlayerPage*>(Qt::FindDirectChildrenOnly);
}

} // namespace

class TestFlashAhead final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pageAheadOnlyForFlashMovies_data();
    void pageAheadOnlyForFlashMovies();
};

void TestFlashAhead::initTestCase()
{
    MessageBoxes::setAnswerHook([](MessageBoxes::Kind, const QString&) { return false; });
    ErrorBox::setHook([](const QString&) {});
}

void TestFlashAhead::cleanupTestCase()
{
    MessageBoxes::setAnswerHook({});
    ErrorBox::setHook({});
}

void TestFlashAhead::pageAheadOnlyForFlashMovies_data()
{
    QTest::addColumn<QString>("intro");
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("ahead");
    const QString video = QStringLiteral("<media tipo=\"video\" archivo=\"intro.webm\"/>");
    const QString html = QStringLiteral("seccion.html");
    // The sample as it comes: a video intro and HTML movies.
    QTest::newRow("html movies") << video << html << false;
    QTest::newRow("html intro movie")
        << QStringLiteral("<media tipo=\"Flash\" archivo=\"intro.html\"/>") << html << false;
    // A video is no movie, whatever its name.
    QTest::newRow("video named swf")
        << QStringLiteral("<media tipo=\"video\" archivo=\"intro.swf\"/>") << html << false;
    QTest::newRow("flash intro") << QStringLiteral("<media tipo=\"FLASH\" archivo=\"intro.swf\"/>")
                                 << html << true;
    // The first screens are HTML: only a look at every movie finds this one.
    QTest::newRow("flash section") << video << QStringLiteral("Seccion.SWF") << true;
}

void TestFlashAhead::pageAheadOnlyForFlashMovies()
{
    QFETCH(QString, intro);
    QFETCH(QString, section);
    QFETCH(bool, ahead);

    QTemporaryDir dir;
    QVERIFY(copySample(dir.path()));
    QFile settings(dir.filePath(QStringLiteral("DAT/SETTINGS.XML")));
    QVERIFY(settings.open(QIODevice::ReadWrite));
    QString xml = QString::fromUtf8(settings.readAll());
    xml.replace(QRegularExpression(QStringLiteral("TransicionTiempo=\"\\d+\"")),
                QStringLiteral("TransicionTiempo=\"0\""));
    xml.replace(QRegularExpression(QStringLiteral("<media tipo=\"video\"[^>]*/>")), intro);
    const QString sectionTwo = QStringLiteral("<Flash_OPCION2 archivo=\"seccion.html\"");
    QVERIFY(xml.contains(sectionTwo));
    xml.replace(sectionTwo, QStringLiteral("<Flash_OPCION2 archivo=\"%1\"").arg(section));
    settings.resize(0);
    settings.write(xml.toUtf8());
    settings.close();
    QVERIFY(waitingPages().isEmpty());

    {
        T_principal window(dir.path());
        QVERIFY(window.started());
        QSignalSpy shown(window.contenedor(), &FormContainer::formShown);
        window.show();
        QVERIFY(shown.wait(20000));
        const bool made =
            QTest::qWaitFor([] { return !waitingPages().isEmpty(); }, ahead ? 30000 : kAheadWithin);
        QCOMPARE(made, ahead);
        if (ahead) {
            QCOMPARE(waitingPages().size(), 1);
            QCOMPARE(waitingPages().constFirst()->requestedUrl().scheme(),
                     QStringLiteral("corvana"));
        }
    }
    // A page still waiting would go with the engine, at the end of the run.
    qDeleteAll(waitingPages());
}

int main(int argc, char** argv)
{
    WebEngine::prepareProcess();
    QApplication app(argc, argv);
    WebEngine::warmUp();
    TestFlashAhead test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_flashahead.moc"
