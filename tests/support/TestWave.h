/*
 * Writes a 16-bit mono PCM wave file of the given length, all zero samples, at 8000 samples a
 * second.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <QtEndian>

// A short silent wave file.
inline void writeWave(const QString& path, int milliseconds)
{
    constexpr quint32 rate = 8000;
    // Two bytes per sample: 500 ms gives 4000 samples, 8000 bytes.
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
    // The RIFF size counts everything after this field: 36 header bytes plus the samples.
    u32(36 + static_cast<quint32>(samples.size()));
    header.append("WAVEfmt ");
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
