/*
 * Plays the program's WAV sound resources through one media player kept per file, after checking
 * once per file that the resource decodes as PCM WAV. PlayResourceSound maps a name to a resource
 * path, caches whether that file decodes, and then reuses or creates the file's player.
 * PlayingResourceSounds counts the kept players that are playing now. DecodeWav walks the RIFF
 * chunks, taking the format from the "fmt " chunk and the samples from the first "data" chunk that
 * comes after a valid format.
 */
#include "controls/GlimSound.h"

#include "core/GlimUtils.h"
#include "core/Logging.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QHash>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QtEndian>

namespace {

// Sounds play through media players (GStreamer) rather than an audio sink:
// with Qt 6.4 an audio sink on PulseAudio can abort the program when a sound
// ends as it is stopped, or wait for ever for a stream that failed.
struct Playing
{
    // Whether each resource file decoded as PCM WAV, keyed by resource path; filled on first use
    // and never cleared.
    QHash<QString, bool> valid;
    // The kept player of each resource file; a QPointer becomes null if its player is destroyed,
    // and a new player is then made.
    QHash<QString, QPointer<QMediaPlayer>> players;
};

Playing& playing()
{
    // Made on first use and shared by every call in the program.
    static Playing state;
    return state;
}

quint32 readU32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 readU16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

} // namespace

WavSound DecodeWav(const QByteArray& bytes)
{
    WavSound sound;
    // A file needs the 12-byte "RIFF" header with "WAVE" at offset 8; the RIFF size field is not
    // checked.
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return sound;
    QAudioFormat format;
    qsizetype at = 12;
    // Each chunk is a 4-byte id, a 32-bit little-endian size and a body; the loop stops once fewer
    // than 8 header bytes remain.
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = readU32(bytes, at + 4);
        const qsizetype body = at + 8;
        // A chunk that claims more bytes than remain makes the whole file invalid.
        if (size > bytes.size() - body)
            return sound;
        // A "fmt " body shorter than 16 bytes is skipped, and a "data" chunk is skipped while no
        // valid format has been read yet.
        if (id == "fmt " && size >= 16) {
            const quint16 tag = readU16(bytes, body);
            const int channels = readU16(bytes, body + 2);
            const int rate = int(readU32(bytes, body + 4));
            const int bits = readU16(bytes, body + 14);
            // Only format tag 1, integer PCM, with at least one channel and a positive rate is
            // accepted.
            if (tag != 1 || channels < 1 || rate <= 0)
                return sound;
            format.setChannelCount(channels);
            format.setSampleRate(rate);
            switch (bits) {
            case 8:
                format.setSampleFormat(QAudioFormat::UInt8);
                break;
            case 16:
                format.setSampleFormat(QAudioFormat::Int16);
                break;
            case 32:
                format.setSampleFormat(QAudioFormat::Int32);
                break;
            default:
                return sound;
            }
        } else if (id == "data" && format.isValid()) {
            sound.format = format;
            sound.samples = bytes.mid(body, size);
            return sound;
        }
        // An odd-sized body is followed by a pad byte: a chunk at 12 with size 5 has its body at
        // 20, so the next chunk starts at 20 + 5 + 1 = 26.
        at = body + size + (size & 1);
    }
    return sound;
}

QString SoundResourceFile(const QString& name)
{
    // A resource name is held in a buffer of 255 characters.
    const QString key = UpperCaseAZ(name.left(255));
    // An empty name gives no file.
    if (key.isEmpty())
        return {};
    // The key becomes a path under :/corvana/sounds/ with a .wav suffix; a path that does not
    // exist gives an empty string.
    const QString file = QStringLiteral(":/corvana/sounds/%1.wav").arg(key);
    return QFile::exists(file) ? file : QString();
}

int PlayingResourceSounds()
{
    int count = 0;
    for (const QPointer<QMediaPlayer>& player : std::as_const(playing().players))
        if (player && player->playbackState() == QMediaPlayer::PlayingState)
            ++count;
    return count;
}

void PlayResourceSound(const QString& name)
{
    const QString file = SoundResourceFile(name);
    if (file.isEmpty()) {
        qCDebug(lcControls) << "no sound resource" << name << "- default sound";
        QApplication::beep();
        return;
    }
    Playing& state = playing();
    // The decode result is cached even when it is false, so a bad resource is read and decoded
    // only once.
    auto valid = state.valid.constFind(file);
    if (valid == state.valid.constEnd()) {
        QFile wav(file);
        valid = state.valid.insert(
            file, DecodeWav(wav.open(QIODevice::ReadOnly) ? wav.readAll() : QByteArray()).isValid());
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // An invalid file or no default output device plays nothing, and in that case the default
    // sound is not used either.
    if (!*valid || device.isNull()) {
        qCDebug(lcControls) << "sound" << name << "not played: no audio output for it";
        return;
    }
    // One player a sound, made once and kept: playing a sound again starts
    // it from the beginning.
    QPointer<QMediaPlayer>& player = state.players[file];
    if (!player) {
        player = new QMediaPlayer(qApp);
        player->setAudioOutput(new QAudioOutput(device, player));
        // Prefixing "qrc" to the ":/..." path gives the qrc:/ URL that the player reads from the
        // resources.
        player->setSource(QUrl(QStringLiteral("qrc") + file));
        QObject::connect(player, &QMediaPlayer::errorOccurred, player,
                         [name](QMediaPlayer::Error, const QString& text) {
                             qCDebug(lcControls) << "sound" << name << "could not play:" << text;
                         });
    }
    // A player that is still playing or paused, or one that reached the end of its media, is
    // rewound so each call starts the sound from the beginning.
    if (player->playbackState() != QMediaPlayer::StoppedState ||
        player->mediaStatus() == QMediaPlayer::EndOfMedia)
        player->setPosition(0);
    player->play();
}
