#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QString>

// Plays one of the program's sound resources ("TICK1", "TICK2"; names match
// without regard to letter case) without waiting for it to end. An unknown
// name plays the platform's default sound; with no audio device nothing is
// heard and nothing is reported.
void PlayResourceSound(const QString& name);

// How many sounds are playing now.
int PlayingResourceSounds();

// The resource file of a sound name, or empty when the program holds no such sound.
QString SoundResourceFile(const QString& name);

// A PCM WAV file's samples and their format.
struct WavSound
{
    QAudioFormat format;
    QByteArray samples;
    bool isValid() const { return format.isValid() && !samples.isEmpty(); }
};

// Reads an uncompressed 8-, 16- or 32-bit PCM WAV file; invalid when it is not one.
WavSound DecodeWav(const QByteArray& bytes);
