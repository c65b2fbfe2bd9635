#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QRgb>

// At most 256 entries of the given colour table; empty (no palette) when it has none.
QList<QRgb> DuplicatePalette(const QList<QRgb>& palette);

// Carries a colour palette taken from a picture, for the buttons that
// reference it. Displays without palettes ignore it when painting.
class TGlimPalette final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QImage PalBMP READ palBMP WRITE setPalBMP)

public:
    explicit TGlimPalette(QObject* owner = nullptr);

    const QImage& palBMP() const { return m_palBMP; }
    // Copies the picture and, when it is not a null picture, takes its palette.
    void setPalBMP(const QImage& picture);

    // The palette's colours; empty when there is no palette.
    const QList<QRgb>& colors() const { return m_colors; }
    bool hasPalette() const { return !m_colors.isEmpty(); }

private:
    QImage m_palBMP;
    QList<QRgb> m_colors;
};
