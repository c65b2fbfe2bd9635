#pragma once

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>

// Photographs the whole X screen, web content included (it is only in the
// framebuffer, never in the widgets), and keeps each picture as a PNG of the
// README's width.
class ScreenCamera final
{
public:
    static constexpr int Width = 1024;
    static constexpr qsizetype MaxBytes = 300 * 1024;

    explicit ScreenCamera(const QDir& folder);

    // Saves the screen as <name>.png in the folder; false when it could not.
    bool shoot(const QString& name);
    const QStringList& taken() const { return m_taken; }

private:
    static QByteArray encode(const QImage& picture);
    // RGB888 with only the top bits of each channel kept.
    static QImage posterized(const QImage& picture, int bitsPerChannel);

    QDir m_folder;
    QStringList m_taken;
};
