/*
 * Implements the button's property setters. Each setter stores its value and, where the look can
 * change, repaints at once; the image setters also drop the cache of colour-keyed images so the
 * next paint rebuilds it. Radio behaviour lives in the group setters: groupMembers finds the
 * buttons that share a non-zero group index under the same parent, and pressing one down lifts the
 * others. computeLayout gathers the size, alignment, image size, drop-down mark and measured
 * caption into a GlimLayoutInput and hands the arithmetic to GlimButtonLayout::compute, whose
 * result paintEvent uses.
 */
#include "controls/GlimButton.h"

#include "controls/GlimCaption.h"
#include "controls/GlimDownPattern.h"
#include "controls/GlimPalette.h"

#include <QApplication>
#include <QMenu>
#include <QPalette>

TGlimButton::TGlimButton(QWidget* parent)
    : QWidget(parent)
{
    // Text and bevel colours start from the application palette at construction; these fields do
    // not follow later palette changes.
    const QPalette system = QApplication::palette();
    m_unselectedFontColor = system.color(QPalette::WindowText);
    m_fontColor = system.color(QPalette::WindowText);
    m_shadowTopColor = system.color(QPalette::Light);
    m_shadowBottomColor = system.color(QPalette::Dark);
    // The button never takes keyboard focus; keys reach it only through the accelerator shortcuts
    // grabbed in updateShortcuts.
    setFocusPolicy(Qt::NoFocus);
    resize(50, 40);
}

TGlimButton::~TGlimButton()
{
    // Freed whenever any button goes; the next button that needs it makes it again.
    FreeDownPatternBitmap();
}

void TGlimButton::setAlignment(TAlignment value)
{
    m_alignment = value;
    repaint();
}

void TGlimButton::setAllowAllUp(bool value)
{
    m_allowAllUp = value;
    // The flag is copied to every other member of the group so all of them agree. With group 0,
    // groupMembers would return every ungrouped sibling, hence the early return.
    if (m_groupIndex == 0)
        return;
    for (TGlimButton* other : groupMembers())
        other->m_allowAllUp = value;
}

void TGlimButton::setBevelStyle(TBevelStyle value)
{
    m_bevelStyle = value;
    repaint();
}

void TGlimButton::imagesChanged()
{
    // Every image setter calls this. Entries are keyed by the old images' cache keys, so dropping
    // all of them stops the cache from growing, and drawTransparent refills it on demand.
    m_keyedImages.clear();
}

void TGlimButton::setNoFocusBitmap(const QImage& picture)
{
    m_noFocusBitmap = picture;
    imagesChanged();
    repaint();
}

void TGlimButton::setBitmap(const QImage& picture)
{
    m_bitmap = picture;
    imagesChanged();
    repaint();
}

// The disabled image appears only in the disabled look, so an enabled button skips the repaint.
void TGlimButton::setDisabledBitmap(const QImage& picture)
{
    m_disabledBitmap = picture;
    imagesChanged();
    if (!m_enabled)
        repaint();
}

void TGlimButton::setDownBitmap(const QImage& picture)
{
    m_downBitmap = picture;
    imagesChanged();
    if (!m_enabled)
        repaint();
}

// The accelerator shortcuts are grabbed again for the new caption. In icon-only mode the caption
// is not painted; instead it replaces the hint, without accelerator marks, and no repaint is
// needed.
void TGlimButton::setCaption(const QString& value)
{
    m_caption = value;
    updateShortcuts();
    if (hasOption(TGlimButtonOption::boIconOnly))
        m_hint = StripAccelerators(m_caption);
    else
        repaint();
}

// Taking a button out of its group (index 0) also lifts it, because setDown keeps an ungrouped
// button from ever being down.
void TGlimButton::setGroupIndex(qint32 value)
{
    if (value == m_groupIndex)
        return;
    m_groupIndex = value;
    if (m_groupIndex == 0 && m_down) {
        m_down = false;
        repaint();
    }
}

// Ungrouped buttons ignore this. Going down lifts every other down member by writing its fields
// directly, so their own setDown and its group walk do not run again.
void TGlimButton::setDown(bool value)
{
    if (value == m_down || m_groupIndex == 0)
        return;
    m_down = value;
    repaint();
    if (!value)
        return;
    for (TGlimButton* other : groupMembers()) {
        if (other->m_down) {
            other->m_down = false;
            other->repaint();
        }
    }
}

void TGlimButton::setDropDownMenu(QMenu* menu)
{
    m_dropDownMenu = menu;
    if (hasOption(TGlimButtonOption::boPopupMark))
        repaint();
}

// Only the button's own flag changes; the QWidget stays enabled. Held and hover state are cleared
// so the button does not come back looking pressed or hovered. A grouped button keeps its down
// state.
void TGlimButton::setEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    if (m_groupIndex == 0)
        m_down = false;
    m_buttonHeld = false;
    m_mouseInside = false;
    repaint();
}

void TGlimButton::setBitmapLayout(TGlimButtonLayout value)
{
    if (value == m_layout)
        return;
    m_layout = value;
    repaint();
}

// The hint follows boIconOnly. Switching it on with no hint makes the caption, without accelerator
// marks, a shown tooltip. Switching it off removes a hint equal to that text, while a different,
// custom hint stays.
void TGlimButton::setOptions(TGlimButtonOptions value)
{
    m_options = value;
    const QString plain = StripAccelerators(m_caption);
    if (hasOption(TGlimButtonOption::boIconOnly)) {
        if (m_hint.isEmpty()) {
            m_hint = plain;
            m_showHint = true;
        }
    } else if (m_hint == plain) {
        m_hint.clear();
        m_showHint = false;
    }
    repaint();
}

void TGlimButton::setShadingType(TGlimButtonShadingType value)
{
    // Only a form designer grades the shaded image; the value is kept.
    m_shadingType = value;
}

void TGlimButton::setShowDownPattern(bool value)
{
    if (value == m_showDownPattern)
        return;
    m_showDownPattern = value;
    repaint();
}

void TGlimButton::setUnselectedFontColor(const QColor& value)
{
    if (value == m_unselectedFontColor)
        return;
    m_unselectedFontColor = value;
    repaint();
}

void TGlimButton::setFontColor(const QColor& value)
{
    if (value == m_fontColor)
        return;
    m_fontColor = value;
    repaint();
}

void TGlimButton::setWordWrap(bool value)
{
    if (value == m_wordWrap)
        return;
    m_wordWrap = value;
    repaint();
}

void TGlimButton::setSoundClick(bool value)
{
    if (value == m_soundClick)
        return;
    m_soundClick = value;
    repaint();
}

void TGlimButton::setGlimPalette(TGlimPalette* palette)
{
    m_palette = palette;
    update();
}

void TGlimButton::setBackgroundColor(ColorNumber value)
{
    m_backgroundColor = ToPaletteColor(value);
    repaint();
}

// Packs red into the low byte, green into the next and blue into the third; for example (255, 128,
// 0) gives 0x0080FF. paintEvent unpacks the same order.
void TGlimButton::setBackgroundColor(const QColor& value)
{
    setBackgroundColor(ColorNumber(value.red()) | ColorNumber(value.green()) << 8 |
                       ColorNumber(value.blue()) << 16);
}

bool TGlimButton::hasDropDownMark() const
{
    return hasOption(TGlimButtonOption::boPopupMark) && m_dropDownMenu;
}

// The caption is measured only when it will be shown. Otherwise its extent stays zero, and the
// layout gives it no size and no gap.
GlimButtonLayout TGlimButton::computeLayout() const
{
    GlimLayoutInput in;
    in.width = width();
    in.height = height();
    in.alignment = m_alignment;
    in.layout = m_layout;
    in.bitmapSize = m_bitmap.size();
    in.popupMark = hasDropDownMark();
    in.captionShown = !hasOption(TGlimButtonOption::boIconOnly) && !m_caption.isEmpty();
    if (in.captionShown)
        in.captionExtent = measureCaption();
    in.wordWrap = m_wordWrap;
    return GlimButtonLayout::compute(in);
}
