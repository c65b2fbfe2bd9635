/*
 * Tests MusicPlayer on two files written once into a temporary directory: an 80 ms silent PCM wave
 * and a file of plain text. Each test builds its own player, sets a file name, then opens and
 * plays it, and checks mode() and failed(). The modes seen are NotReady before opening and after
 * close, then Open, Playing and Stopped. A track ending or failing to decode happens later, so
 * those tests wait with QTRY macros, which spin the event loop until the condition holds or a
 * timeout passes.
 */
#include "platform/CorvanaError.h"
#include "platform/MusicPlayer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// A short silent wave file.
void writeWave(const QString& path, int milliseconds)
{
    // At 8000 samples a second, 80 ms gives 640 mono 16-bit samples, so 1280 zero bytes of data.
    constexpr quint32 rate = 8000;
    const QByteArray samples(static_cast<int>(rate * milliseconds / 1000) * 2, '\0');
    QByteArray header;
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        header.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        header.append(b, 2);
    };
    header.append("RIFF");
    // The RIFF size counts everything after its own eight bytes: the 36 header bytes that follow
    // plus the data.
    u32(36 + static_cast<quint32>(samples.size()));
    header.append("WAVEfmt ");
    // A 16-byte fmt chunk: PCM, one channel, 8000 Hz, 16000 bytes a second, two-byte frames, 16
    // bits a sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    header.append("data");
    u32(static_cast<quint32>(samples.size()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(header + samples);
}

} // namespace

class TestMusicPlayer final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playsToTheEnd();
    void missingFileCannotOpen();
    void unplayableFileReadsAsStopped();
    void closeForgetsTheTrack();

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
    // A Windows-style name, in another case and with backslashes, must still open Pista.wav.
    QString windowsName = m_dir.filePath(QStringLiteral("PISTA.WAV"));
    windowsName.replace(QLatin1Char('/'), QLatin1Char('\\'));
    player.setFileName(windowsName);
    player.open();
    QCOMPARE(player.mode(), MusicPlayer::Mode::Open);
    player.play();
    QCOMPARE(player.mode(), MusicPlayer::Mode::Playing);
    // QTRY_COMPARE waits through the event loop, up to its default timeout, for the track to end
    // by itself.
    QTRY_COMPARE(player.mode(), MusicPlayer::Mode::Stopped);
    QVERIFY(!player.failed());
}

void TestMusicPlayer::missingFileCannotOpen()
{
    MusicPlayer player;
    player.setFileName(m_dir.filePath(QStringLiteral("falta.wav")));
    // A missing file throws on open rather than setting failed(), and the player stays NotReady.
    QVERIFY_THROWS_EXCEPTION(CorvanaError, player.open());
    QCOMPARE(player.mode(), MusicPlayer::Mode::NotReady);
}

void TestMusicPlayer::unplayableFileReadsAsStopped()
{
    MusicPlayer player;
    player.setFileName(m_dir.filePath(QStringLiteral("rota.wav")));
    // Opening the text file does not throw; the failure only shows once play is tried, as failed()
    // with mode Stopped.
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
    // Closing during playback goes back to NotReady without counting as a failure.
    player.close();
    QCOMPARE(player.mode(), MusicPlayer::Mode::NotReady);
    QVERIFY(!player.failed());
}

QTEST_MAIN(TestMusicPlayer)
#include "tst_musicplayer.moc"
