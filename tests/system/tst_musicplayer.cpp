#include "core/CorvanaError.h"
#include "support/TestWave.h"
#include "system/MusicPlayer.h"

#include <QFile>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

class TestMusicPlayer final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playsToTheEnd();
    void missingFileCannotOpen();
    void unplayableFileReadsAsStopped();
    void closeForgetsTheTrack();
    void quickChangesEndOnTheLastTrack();

private:
    QTemporaryDir m_dir;
};

void TestMusicPlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    writeWave(m_dir.filePath(QStringLiteral("Pista.wav")), 80);
    QFile garbage(m_dir.filePath(QStringLiteral("rota.wav")));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("esto no es sonido");
}

void TestMusicPlayer::playsToTheEnd()
{
    MusicPlayer player;
    QCOMPARE(player.mode(), MusicPlayer::Mode::NotReady);
    QString windowsName = m_dir.filePath(QStringLiteral("PISTA.WAV"));
    windowsName.replace(QLatin1Char('/'), QLatin1Char('\\'));
    player.setFileName(windowsName);
    player.open();
    QCOMPARE(player.mode(), MusicPlayer::Mode::Open);
    player.play();
    QCOMPARE(player.mode(), MusicPlayer::Mode::Playing);
    QTRY_COMPARE(player.mode(), MusicPlayer::Mode::Stopped);
    QVERIFY(!player.failed());
}

void TestMusicPlayer::missingFileCannotOpen()
{
    MusicPlayer player;
    player.setFileName(m_dir.filePath(QStringLiteral("falta.wav")));
    QVERIFY_THROWS_EXCEPTION(CorvanaError, player.open());
    QCOMPARE(player.mode(), MusicPlayer::Mode::NotReady);
}

void TestMusicPlayer::unplayableFileReadsAsStopped()
{
    MusicPlayer player;
    player.setFileName(m_dir.filePath(QStringLiteral("rota.wav")));
    player.open();
    player.play();
    QTRY_VERIFY(player.failed());
    QCOMPARE(player.mode(), MusicPlayer::Mode::Stopped);
}

void TestMusicPlayer::closeForgetsTheTrack()
{
    MusicPlayer player;
    player.setFileName(m_dir.filePath(QStringLiteral("Pista.wav")));
    player.open();
    player.play();
    player.close();
    QCOMPARE(player.mode(), MusicPlayer::Mode::NotReady);
    QVERIFY(!player.failed());
}

// Tracks changed before the last one has loaded (a visitor tapping through
// the menu): the player never waits on a track still loading, the last track
// plays, and the players left behind go once loaded.
void TestMusicPlayer::quickChangesEndOnTheLastTrack()
{
    MusicPlayer player;
    for (int i = 0; i < 30; ++i) {
        player.setFileName(m_dir.filePath(QStringLiteral("Pista.wav")));
        player.open();
        player.play();
        if (i % 3 == 0)
            player.close();
    }
    QCOMPARE(player.mode(), MusicPlayer::Mode::Playing);
    QTRY_COMPARE(player.findChildren<QMediaPlayer*>().size(), 1);
    QTRY_COMPARE(player.mode(), MusicPlayer::Mode::Stopped);
    QVERIFY(!player.failed());
}

QTEST_MAIN(TestMusicPlayer)
#include "tst_musicplayer.moc"
