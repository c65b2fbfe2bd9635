#include "support/TestWave.h"
#include "system/JukeBox.h"
#include "system/MusicPlayer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestJukeBox final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaults();
    void readsTheListInFileOrder();
    void playOrder_data();
    void playOrder();
    void noPlayableTrackStops_data();
    void noPlayableTrackStops();
    void missingListIsSilent();

private:
    QString writeList(const QStringList& files) const;
    std::unique_ptr<TJukeBox> makeJukeBox(const QStringList& files) const;

    QTemporaryDir m_dir;
};

void TestJukeBox::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("MUSICA"))));
    for (const char* name : {"uno.wav", "dos.wav", "tres.wav"})
        writeWave(m_dir.filePath(QStringLiteral("MUSICA/") + QLatin1String(name)), 20);
    writeText(m_dir.filePath(QStringLiteral("MUSICA/rota.wav")), "esto no es sonido");
}

QString TestJukeBox::writeList(const QStringList& files) const
{
    QByteArray text = "[GENERAL]\r\nvolumen=80\r\n[ARCHIVOS]\r\n";
    for (const QString& file : files)
        text += file.toUtf8() + "=1\r\n";
    text += "[OTROS]\r\nextra.wav=1\r\n";
    const QString path = m_dir.filePath(QStringLiteral("MUSICA/JUKEBOX.INI"));
    writeText(path, text);
    return path;
}

std::unique_ptr<TJukeBox> TestJukeBox::makeJukeBox(const QStringList& files) const
{
    auto jukebox = std::make_unique<TJukeBox>();
    jukebox->Timer().setInterval(10);
    jukebox->setDirectory(m_dir.filePath(QStringLiteral("MUSICA")));
    jukebox->setIniFile(writeList(files));
    return jukebox;
}

void TestJukeBox::defaults()
{
    TJukeBox jukebox;
    QCOMPARE(jukebox.Timer().interval(), 1000);
    QVERIFY(jukebox.Timer().isActive());
    QCOMPARE(jukebox.TrackIndex(), 0);
    QVERIFY(!jukebox.UseRandom());
    QVERIFY(jukebox.IniFile().isEmpty());
    QVERIFY(jukebox.MusicFiles().isEmpty());
    QCOMPARE(jukebox.Media().mode(), MusicPlayer::Mode::NotReady);
}

void TestJukeBox::readsTheListInFileOrder()
{
    const auto jukebox = makeJukeBox({"tres.wav", "uno.wav", "dos.wav"});
    QCOMPARE(jukebox->MusicFiles(), (QStringList{"tres.wav", "uno.wav", "dos.wav"}));
    QCOMPARE(jukebox->IniFile(), m_dir.filePath(QStringLiteral("MUSICA/JUKEBOX.INI")));
}

// The log names each track asked to play, and marks with "!" one found
// unplayable, at once (missing) or once it tried (not sound).
void TestJukeBox::playOrder_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("randomStart");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("three in list order")
        << QStringList{"uno.wav", "dos.wav", "tres.wav"} << -1
        << QStringList{"uno.wav", "dos.wav", "tres.wav", "uno.wav", "dos.wav", "tres.wav"};
    QTest::newRow("random start at the second")
        << QStringList{"uno.wav", "dos.wav", "tres.wav"} << 1
        << QStringList{"dos.wav", "tres.wav", "uno.wav", "dos.wav", "tres.wav", "uno.wav"};
    QTest::newRow("unplayable track skipped")
        << QStringList{"uno.wav", "rota.wav", "tres.wav"} << 1
        << QStringList{"rota.wav", "rota.wav!", "tres.wav", "uno.wav",
                       "rota.wav", "rota.wav!", "tres.wav"};
    QTest::newRow("missing track skipped")
        << QStringList{"uno.wav", "falta.wav", "tres.wav"} << 1
        << QStringList{"falta.wav!", "tres.wav", "uno.wav", "falta.wav!", "tres.wav"};
    QTest::newRow("one file repeats")
        << QStringList{"dos.wav"} << -1 << QStringList{"dos.wav", "dos.wav", "dos.wav"};
}

void TestJukeBox::playOrder()
{
    QFETCH(QStringList, files);
    QFETCH(int, randomStart);
    QFETCH(QStringList, log);
    const auto jukebox = makeJukeBox(files);
    int askedCount = -1;
    jukebox->setUseRandom(randomStart >= 0);
    jukebox->setRandomSource([&](int count) {
        askedCount = count;
        return randomStart;
    });
    QStringList seen;
    connect(jukebox.get(), &TJukeBox::trackStarted, this, [&](int index, const QString& name) {
        QCOMPARE(files.at(index), name);
        seen << name;
    });
    connect(jukebox.get(), &TJukeBox::trackFailed, this,
            [&](int, const QString& name) { seen << name + QLatin1Char('!'); });
    jukebox->Start();
    QCOMPARE(askedCount, randomStart >= 0 ? static_cast<int>(files.size()) : -1);
    QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= log.size(), 20000);
    QCOMPARE(seen.mid(0, log.size()), log);
    QVERIFY(!jukebox->isSilenced());
}

void TestJukeBox::noPlayableTrackStops_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::newRow("unplayable") << QStringList{"rota.wav"};
    QTest::newRow("missing") << QStringList{"falta.wav"};
    QTest::newRow("both") << QStringList{"rota.wav", "falta.wav", "rota.wav"};
}

void TestJukeBox::noPlayableTrackStops()
{
    QFETCH(QStringList, files);
    const auto jukebox = makeJukeBox(files);
    QSignalSpy silenced(jukebox.get(), &TJukeBox::silenced);
    QSignalSpy failed(jukebox.get(), &TJukeBox::trackFailed);
    QSignalSpy started(jukebox.get(), &TJukeBox::trackStarted);
    jukebox->Start();
    QTRY_COMPARE(silenced.count(), 1);
    QVERIFY(jukebox->isSilenced());
    QVERIFY(!jukebox->Timer().isActive());
    QCOMPARE(jukebox->Media().mode(), MusicPlayer::Mode::NotReady);
    // Asking again plays nothing: the music has ended for the run.
    jukebox->PlayCurrent();
    QCOMPARE(failed.count(), files.size());
    QCOMPARE(silenced.count(), 1);
    QCOMPARE(started.count(), files.count(QStringLiteral("rota.wav")));
}

void TestJukeBox::missingListIsSilent()
{
    TJukeBox jukebox;
    QSignalSpy started(&jukebox, &TJukeBox::trackStarted);
    jukebox.Start();
    jukebox.setDirectory(m_dir.filePath(QStringLiteral("MUSICA")));
    jukebox.setIniFile(m_dir.filePath(QStringLiteral("MUSICA/FALTA.INI")));
    QVERIFY(jukebox.MusicFiles().isEmpty());
    jukebox.Start();
    jukebox.TimerTick();
    QCOMPARE(started.count(), 0);
    QCOMPARE(jukebox.Media().mode(), MusicPlayer::Mode::NotReady);
}

QTEST_MAIN(TestJukeBox)
#include "tst_jukebox.moc"
