#include "system/JukeBox.h"

#include "core/CorvanaError.h"
#include "core/GlimUtils.h"
#include "core/IniFile.h"
#include "core/Logging.h"
#include "system/MusicPlayer.h"

#include <QRandomGenerator>

#include <algorithm>

TJukeBox::TJukeBox(QObject* owner)
    : QObject(owner)
    , m_media(new MusicPlayer(this))
    , m_random(
          [](int count) { return static_cast<int>(QRandomGenerator::global()->bounded(count)); })
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TJukeBox::TimerTick);
    m_timer.start();
}

TJukeBox::~TJukeBox()
{
    m_timer.stop();
}

QString TJukeBox::IniFile() const
{
    return m_ini ? m_ini->fileName() : QString();
}

void TJukeBox::setIniFile(const QString& fileName)
{
    m_ini = std::make_unique<::IniFile>(fileName);
    m_musicFiles = m_ini->readSection(QStringLiteral("ARCHIVOS"));
    m_failuresInRow = 0;
    m_silenced = false;
    qCInfo(lcSystem) << "music list" << fileName << m_musicFiles;
}

void TJukeBox::Start()
{
    if (!m_ini)
        return;
    const int count = static_cast<int>(m_musicFiles.size());
    m_trackIndex = m_useRandom && count > 0 ? std::clamp(m_random(count), 0, count - 1) : 0;
    PlayCurrent();
}

void TJukeBox::PlayCurrent()
{
    if (!m_ini || m_musicFiles.isEmpty() || m_silenced)
        return;
    const QString name = m_musicFiles.at(m_trackIndex);
    m_media->close();
    m_media->setFileName(AddBackslashShort(m_directory) + name);
    try {
        m_media->open();
        m_media->play();
    } catch (const CorvanaError& error) {
        qCWarning(lcSystem) << error.message();
        emit trackFailed(m_trackIndex, name);
        trackUnplayable();
        return;
    }
    emit trackStarted(m_trackIndex, name);
}

void TJukeBox::TimerTick()
{
    if (m_media->mode() != MusicPlayer::Mode::Stopped)
        return;
    m_timer.stop();
    if (m_media->failed()) {
        emit trackFailed(m_trackIndex, m_musicFiles.value(m_trackIndex));
        trackUnplayable();
    } else {
        m_failuresInRow = 0;
        advance();
        PlayCurrent();
    }
    if (!m_silenced)
        m_timer.start();
}

void TJukeBox::advance()
{
    ++m_trackIndex;
    if (m_trackIndex >= m_musicFiles.size())
        m_trackIndex = 0;
}

// Goes on with the next track, unless every track has now failed in a row.
void TJukeBox::trackUnplayable()
{
    ++m_failuresInRow;
    if (m_failuresInRow >= m_musicFiles.size()) {
        qCWarning(lcSystem) << "no track of the music list can be played; the music stops";
        m_silenced = true;
        m_timer.stop();
        m_media->close();
        emit silenced();
        return;
    }
    advance();
    PlayCurrent();
}
