/*
 * Keeps a picture together with a copy of at most 256 entries of its colour table.
 */
#include "controls/GlimPalette.h"

QList<QRgb> DuplicatePalette(const QList<QRgb>& palette)
{
    return palette.mid(0, std::min<qsizetype>(palette.size(), 256));
}

TGlimPalette::TGlimPalette(QObject* owner)
    : QObject(owner)
{}

void TGlimPalette::setPalBMP(const QImage& picture)
{
    m_palBMP = picture;
    // A null picture leaves the previous colours in place.
    if (!picture.isNull())
        m_colors = DuplicatePalette(picture.colorTable());
}
