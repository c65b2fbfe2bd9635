#include "system/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

class TestSingleInstance final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondCopyAsksTheFirstToComeForward();
    void secondProgramEnds();
    void guardFreedLetsAnotherCopyRun();
    void keysTellProgramsApart();
    void bringToFrontShowsAMinimisedWindow();
    void lockLivesInTheRuntimeFolder();

private:
    // The user's runtime folder of this run, also the copies' it starts.
    QTemporaryDir m_runtime;
    static QString uniqueKey()
    {
        return QStringLiteral("corvana-test-%1").arg(QRandomGenerator::global()->generate(), 0, 16);
    }
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

// Not in the shared temporary folder, where another user could take the
// names first.
void TestSingleInstance::lockLivesInTheRuntimeFolder()
{
    const QString key = uniqueKey();
    SingleInstance first(key);
    QVERIFY(first.claim());
    QVERIFY(QFileInfo(m_runtime.filePath(key + QStringLiteral(".lock"))).isFile());
    QVERIFY(QFileInfo::exists(m_runtime.filePath(key)));
    QVERIFY(!QFileInfo::exists(QDir::temp().filePath(key + QStringLiteral(".lock"))));
    QVERIFY(!QFileInfo::exists(QDir::temp().filePath(key)));
    SingleInstance second(key);
    QVERIFY(!second.claim());
}

void TestSingleInstance::secondCopyAsksTheFirstToComeForward()
{
    const QString key = uniqueKey();
    SingleInstance first(key);
    QSignalSpy raised(&first, &SingleInstance::activationRequested);
    QVERIFY(first.claim());
    QVERIFY(first.isPrimary());

    SingleInstance second(key);
    QVERIFY(!second.claim());
    QVERIFY(!second.isPrimary());
    QVERIFY(raised.wait());
    QCOMPARE(raised.count(), 1);

    SingleInstance third(key);
    QVERIFY(!third.claim());
    QTRY_COMPARE(raised.count(), 2);
}

// A second copy of this very program: it ends with 0 as the first copy and
// with the program's own status after asking a running one to come forward.
void TestSingleInstance::secondProgramEnds()
{
    const QString key = uniqueKey();
    const auto runCopy = [&key] {
        QProcess copy;
        copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copy"), key});
        // Keep this copy's events running while the other asks.
        QSignalSpy finished(&copy, &QProcess::finished);
        return finished.wait(10000) ? copy.exitCode() : -1;
    };
    QCOMPARE(runCopy(), 0);

    SingleInstance first(key);
    QSignalSpy raised(&first, &SingleInstance::activationRequested);
    QVERIFY(first.claim());
    QCOMPARE(runCopy(), SingleInstance::kExitAlreadyRunning);
    QTRY_COMPARE(raised.count(), 1);
}

void TestSingleInstance::guardFreedLetsAnotherCopyRun()
{
    const QString key = uniqueKey();
    {
        SingleInstance first(key);
        QVERIFY(first.claim());
    }
    SingleInstance next(key);
    QVERIFY(next.claim());
}

void TestSingleInstance::keysTellProgramsApart()
{
    const QString key = SingleInstance::defaultKey();
    QVERIFY(key.startsWith(QLatin1String("corvana-")));
    QCOMPARE(SingleInstance::defaultKey(), key);
    QCOMPARE(SingleInstance().key(), key);

    SingleInstance one(uniqueKey());
    SingleInstance other(uniqueKey());
    QVERIFY(one.claim());
    QVERIFY(other.claim());
}

void TestSingleInstance::bringToFrontShowsAMinimisedWindow()
{
    QWidget window;
    window.showMinimized();
    SingleInstance::bringToFront(&window);
    QVERIFY(window.isVisible());
    QVERIFY(!(window.windowState() & Qt::WindowMinimized));
}

int main(int argc, char* argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--copy") == 0) {
        QCoreApplication app(argc, argv);
        SingleInstance guard(QString::fromLocal8Bit(argv[2]));
        return guard.claim() ? 0 : SingleInstance::kExitAlreadyRunning;
    }
    QApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_singleinstance.moc"
