#include "movie/MoviePlayer.h"
#include "swfwriter/SwfWriter.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

using Call = QPair<QString, QString>;

// Flash movies, written by our SWF writer at test time, played by Ruffle.
class TestMoviePlayerFlash final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frameScriptCommandsArriveInOrder();

private:
    QString write(const QString& name, const SwfWriter& movie) const;
    static QList<Call> calls(const QSignalSpy& spy);
    static bool waitForCalls(QSignalSpy& spy, int count);
    static QImage grab(MoviePlayer& player)
    {
        return player.findChild<QWebEngineView*>()->focusProxy()->grab().toImage();
    }

    QTemporaryDir m_root;
};

void TestMoviePlayerFlash::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(QFileInfo::exists(qEnvironmentVariable("CORVANA_RUFFLE_DIR") + "/ruffle.js"),
             "Ruffle is laid out by the build (target corvana_ruffle)");
}

QString TestMoviePlayerFlash::write(const QString& name, const SwfWriter& movie) const
{
    const QString file = m_root.filePath(name);
    QDir().mkpath(QFileInfo(file).path());
    if (!movie.save(file))
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

QList<Call> TestMoviePlayerFlash::calls(const QSignalSpy& spy)
{
    QList<Call> result;
    for (const QList<QVariant>& args : spy)
        result.append({args.at(0).toString(), args.at(1).toString()});
    return result;
}

bool TestMoviePlayerFlash::waitForCalls(QSignalSpy& spy, int count)
{
    while (spy.size() < count)
        if (!spy.wait(20000))
            return false;
    return true;
}

void TestMoviePlayerFlash::frameScriptCommandsArriveInOrder()
{
    SwfWriter swf(8, {400, 300}, Qt::white);
    // ActionScript's fscommand compiles to getURL of "FSCommand:"; a computed
    // one goes through the stack.
    swf.doAction(swf.actions()
                     .getUrl(QStringLiteral("FSCommand:IRA"), QStringLiteral("2"))
                     .getUrl(QStringLiteral("FSCommand:PANTALLA"), QStringLiteral("MENU,más"))
                     .getUrl2(QStringLiteral("FSCommand:ONPEDIRMASINFO"), QStringLiteral("1,2,3")));
    swf.showFrame();
    swf.doAction(swf.actions()
                     .getUrl(QStringLiteral("fscommand:ONQUIT"), QString())
                     .getUrl(QStringLiteral("FSCommand:LAST"), QStringLiteral(" , "))
                     .stop());
    swf.showFrame();

    MoviePlayer player(nullptr, m_root.path());
    player.resize(400, 300);
    player.show();
    QSignalSpy spy(&player, &MoviePlayer::fsCommand);
    player.setMovie(write(QStringLiteral("commands.swf"), swf));
    QVERIFY(waitForCalls(spy, 5));
    QTest::qWait(200);
    const QList<Call> expected{
        {QStringLiteral("IRA"), QStringLiteral("2")},
        {QStringLiteral("PANTALLA"), QStringLiteral("MENU,más")},
        {QStringLiteral("ONPEDIRMASINFO"), QStringLiteral("1,2,3")},
        {QStringLiteral("ONQUIT"), QString()},
        {QStringLiteral("LAST"), QStringLiteral(" , ")},
    };
    QCOMPARE(calls(spy), expected);
}

QTEST_MAIN(TestMoviePlayerFlash)
#include "tst_movieplayerflash.moc"
