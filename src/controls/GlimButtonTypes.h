#pragma once

#include <QFlags>
#include <QtGlobal>

// The bitmap button's enumerations, with the ordinals the stored forms used.

enum class TAlignment
{
    taLeftJustify = 0,
    taRightJustify = 1,
    taCenter = 2
};

enum class TGlimButtonLayout
{
    blBitmapTop = 0,
    blBitmapBottom = 1,
    blBitmapLeft = 2,
    blBitmapRight = 3,
    blBitmapUnder = 4
};

enum class TGlimButtonShadingType
{
    stLight = 0,
    stMedium = 1,
    stDark = 2
};

enum class TBevelStyle
{
    bsLowered = 0,
    bsRaised = 1
};

// Each option is the bit of its ordinal in the 16-bit option set.
enum class TGlimButtonOption : quint16
{
    boMonoDisplay = 1 << 0,
    boIconOnly = 1 << 1,
    boPopupMark = 1 << 2,
    boShowBevel = 1 << 3,
    boPushedEffect = 1 << 4,
    boTransparentBitmaps = 1 << 5,
    boCaptionShadow = 1 << 6,
    boFillBackground = 1 << 7,
    boAlwaysBevel = 1 << 8,
    boNothingTransparent = 1 << 9
};
Q_DECLARE_FLAGS(TGlimButtonOptions, TGlimButtonOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGlimButtonOptions)

// Colours in the stored form: 0x00BBGGRR, or a system colour with the high
// byte 0xFF and the colour index in the low byte.
using ColorNumber = quint32;
inline constexpr ColorNumber clBtnFace = 0xFF00000F;
inline constexpr ColorNumber clBlack = 0x00000000;

// The low three bytes of a colour with the high byte 0x02 (palette-relative).
// A system colour is not resolved first.
constexpr ColorNumber ToPaletteColor(ColorNumber color)
{
    return (color & 0x00FFFFFFu) | 0x02000000u;
}
