#include "controls/GlimSound.h"

#include "core/GlimUtils.h"
#include "core/Logging.h"

#include <QApplication>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QMediaDevices>
#include <QPointer>
#include <QtEndian>

namespace {

// Sounds are played through an audio sink of our own rather than
// QSoundEffect: with Qt 6.4 a sound effect whose sample is still loading
// when the program ends blocks the program's exit for ever.
struct Playing
{
    QHash<QString, WavSound> decoded;
    QHash<QString, QPointer<QAudioSink>> sinks;
};

Playing& playing()
{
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
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return sound;
    QAudioFormat format;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = readU32(bytes, at + 4);
        const qsizetype body = at + 8;
        if (size > bytes.size() - body)
            return sound;
        if (id == "fmt " && size >= 16) {
            const quint16 tag = readU16(bytes, body);
            const int channels = readU16(bytes, body + 2);
            const int rate = int(readU32(bytes, body + 4));
            const int bits = readU16(bytes, body + 14);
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
        at = body + size + (size & 1);
    }
    return sound;
}

QString SoundResourceFile(const QString& name)
{
    // A resource name is held in a buffer of 255 characters.
    const QString key = UpperCaseAZ(name.left(255));
    if (key.isEmpty())
        return {};
    const QString file = QStringLiteral(":/corvana/sounds/%1.wav").arg(key);
    return QFile::exists(file) ? file : QString();
}

int PlayingResourceSounds()
{
    int count = 0;
    for (const QPointer<QAudioSink>& sink : std::as_const(playing().sinks))
        if (sink && sink->state() != QAudio::StoppedState)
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
    auto found = state.decoded.constFind(file);
    if (found == state.decoded.constEnd()) {
        QFile wav(file);
        found = state.decoded.insert(
            file, DecodeWav(wav.open(QIODevice::ReadOnly) ? wav.readAll() : QByteArray()));
    }
    const WavSound& sound = *found;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!sound.isValid() || device.isNull() || !device.isFormatSupported(sound.format)) {
        qCDebug(lcControls) << "sound" << name << "not played: no audio output for it";
        return;
    }
    // Playing a sound again starts it from the beginning.
    if (QAudioSink* previous = state.sinks.value(file))
        previous->stop();
    auto* sink = new QAudioSink(device, sound.format, qApp);
    auto* buffer = new QBuffer(sink);
    buffer->setData(sound.samples);
    buffer->open(QIODevice::ReadOnly);
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State now) {
        if (now == QAudio::IdleState)
            sink->stop();
        else if (now == QAudio::StoppedState)
            sink->deleteLater();
    });
    state.sinks.insert(file, sink);
    sink->start(buffer);
    if (sink->state() == QAudio::StoppedState) {
        qCDebug(lcControls) << "sound" << name << "could not start:" << sink->error();
        sink->deleteLater();
    }
}
