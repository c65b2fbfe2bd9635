/*
 * Checks the media player against a short clip and a few files made on the spot. The tests cover
 * the states that mode() reports through open, play, pause, stop, seek and close, the messages
 * open() throws for a bad file name, and the static probe(). Each test makes its own player, sets
 * a file name and calls open() before giving any command. The sound server is started once, before
 * every test, and lives as long as the test object.
 */
#include "core/CorvanaError.h"
#include "movie/MediaPlayer.h"
#include "support/SilentSoundServer.h"
#include "support/TestClip.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoWidget>

// Each slot ending in _data supplies the rows for the slot of the same name without the suffix.
class TestMediaPlayer final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playsToTheEndAndReadsStopped();
    void pauseStopAndPlayAgain();
    void seekReadsSeekingUntilReached();
    void windowsStyleName();
    void openErrors_data();
    void openErrors();
    void commandsNeedAnOpenFile();
    void closeReleasesTheVideo();
    void probe_data();
    void probe();

private:
    // Started in initTestCase and kept running for every test slot.
    SilentSoundServer m_sound;
    // Path of the clip that most tests play, under the test data folder.
    static QString video()
    {
        return (testpaths::testDataDir() + QStringLiteral("/movie/short.webm"));
    }
};

void TestMediaPlayer::initTestCase()
{
    QVERIFY(m_sound.start());
}

void TestMediaPlayer::playsToTheEndAndReadsStopped()
{
    // The panel is shown so that the player has a visible widget in which to put its video
    // surface.
    QWidget panel;
    panel.resize(320, 240);
    panel.show();
    MediaPlayer player;
    player.setDisplay(&panel);
    player.setFileName(video());
    QCOMPARE(player.mode(), MediaMode::NotReady);
    player.open();
    QVERIFY(player.isOpen());
    QCOMPARE(player.mode(), MediaMode::Stopped);
    // The display rect is set after open(); the test expects a QVideoWidget inside the panel with
    // exactly that geometry.
    player.setDisplayRect(QRect(0, 0, 200, 100));
    auto* surface = panel.findChild<QVideoWidget*>();
    QVERIFY(surface);
    QCOMPARE(surface->geometry(), QRect(0, 0, 200, 100));

    // The clip has a sound track: with or without a sound device it plays
    // to its end.
    qInfo() << "sound output:" << player.hasAudioOutput();
    player.play();
    QCOMPARE(player.mode(), MediaMode::Playing);
    // Waits up to 10 s for playback to finish on its own; the clip must then have reached at least
    // 800 on position(), and the position is printed on failure.
    QTRY_COMPARE_WITH_TIMEOUT(player.mode(), MediaMode::Stopped, 10000);
    QVERIFY2(player.position() >= 800, qPrintable(QString::number(player.position())));
}

void TestMediaPlayer::pauseStopAndPlayAgain()
{
    MediaPlayer player;
    player.setFileName(video());
    player.open();
    player.play();
    player.pause();
    QCOMPARE(player.mode(), MediaMode::Paused);
    player.stop();
    QCOMPARE(player.mode(), MediaMode::Stopped);
    player.play();
    QCOMPARE(player.mode(), MediaMode::Playing);
    QTRY_COMPARE_WITH_TIMEOUT(player.mode(), MediaMode::Stopped, 10000);
}

void TestMediaPlayer::seekReadsSeekingUntilReached()
{
    MediaPlayer player;
    player.setFileName(video());
    player.open();
    // Pausing first makes Paused the mode to return to after the seek; the spy is made afterwards,
    // so it records only the seek's changes.
    player.pause();
    QSignalSpy modes(&player, &MediaPlayer::modeChanged);
    player.seek(500);
    // Seeking must show up among the emitted modes, however briefly; QTRY_COMPARE then waits its
    // default time for Paused.
    QVERIFY(modes.contains(QList<QVariant>{QVariant::fromValue(MediaMode::Seeking)}));
    QTRY_COMPARE(player.mode(), MediaMode::Paused);
}

void TestMediaPlayer::windowsStyleName()
{
    MediaPlayer player;
    // Backslashes and other letter case in the name; the test passes as long as open() does not
    // throw.
    player.setFileName((testpaths::testDataDir() + QStringLiteral("\\MOVIE\\Short.WEBM")));
    player.open();
    QVERIFY(player.duration() > 0 || player.isOpen());
}

void TestMediaPlayer::openErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // Three rows: no name, a file that does not exist, and a file holding text. %1 is replaced by
    // the full temporary path in openErrors.
    QTest::newRow("no name") << QString() << QByteArray()
                             << "No se ha indicado el archivo multimedia que se debe abrir.";
    QTest::newRow("missing")
        << "intro.avi" << QByteArray()
        << "No se puede abrir el archivo multimedia «%1»: el archivo no existe.";
    QTest::newRow("not a video")
        << "intro.webm" << QByteArray("esto no es un vídeo\n")
        << "No se puede abrir el archivo multimedia «%1»: el formato no es válido o no está "
           "admitido.";
}

void TestMediaPlayer::openErrors()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString fileName;
    // With an empty name, fileName stays empty and the message is used as it is.
    if (!name.isEmpty()) {
        fileName = dir.filePath(name);
        // The "missing" row has empty content, so no file is written.
        if (!content.isEmpty()) {
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The QFile closes at the end of this block, before open() reads the file.
            file.write(content);
        }
        message = message.arg(fileName);
    }
    MediaPlayer player;
    player.setFileName(fileName);
    // QFAIL is reached only if open() returns normally. After the thrown error, the player must be
    // neither open nor out of NotReady.
    try {
        player.open();
        QFAIL("open did not fail");
    } catch (const CorvanaError& e) {
        QCOMPARE(e.message(), message);
    }
    QVERIFY(!player.isOpen());
    QCOMPARE(player.mode(), MediaMode::NotReady);
}

void TestMediaPlayer::commandsNeedAnOpenFile()
{
    MediaPlayer player;
    // play() and stop() throw without an open file, while close() does not throw and leaves the
    // mode at NotReady.
    QVERIFY_THROWS_EXCEPTION(CorvanaError, player.play());
    QVERIFY_THROWS_EXCEPTION(CorvanaError, player.stop());
    player.close();
    QCOMPARE(player.mode(), MediaMode::NotReady);
}

void TestMediaPlayer::closeReleasesTheVideo()
{
    QWidget panel;
    panel.show();
    MediaPlayer player;
    player.setDisplay(&panel);
    player.setFileName(video());
    player.open();
    player.play();
    player.close();
    QVERIFY(!player.isOpen());
    QCOMPARE(player.mode(), MediaMode::NotReady);
    // close() removes the video surface from the panel; opening again reuses the file name already
    // set.
    QVERIFY(!panel.findChild<QVideoWidget*>());
    // Opening again works.
    player.open();
    QCOMPARE(player.mode(), MediaMode::Stopped);
}

// QTEST_MAIN provides main, and the moc include is needed because Q_OBJECT is declared in this
// .cpp.
QTEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"

void TestMediaPlayer::probe_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    // An empty reason means probe() returns an empty string for a file it can play.
    QTest::newRow("WMV with sound") << "intro.wmv" << QString();
    QTest::newRow("opens without a picture")
        << "sinimagen.wmv"
        << "No se puede mostrar la imagen del vídeo «%1»: su formato de vídeo no está admitido.";
    QTest::newRow("missing") << "falta.mpg"
                             << "No se puede abrir el archivo multimedia «%1»: el archivo no "
                                "existe.";
}

void TestMediaPlayer::probe()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // Only the first two rows create a file; the "missing" row leaves the path empty.
    if (name == QLatin1String("intro.wmv"))
        QVERIFY(makeClip(path));
    else if (name == QLatin1String("sinimagen.wmv"))
        QVERIFY(makeAsfWithBrokenIndex(path));
    // arg() is applied only to a non-empty reason, so the path fills %1 in the expected message.
    QCOMPARE(MediaPlayer::probe(path), reason.isEmpty() ? reason : reason.arg(path));
}
