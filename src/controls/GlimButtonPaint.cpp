/*
 * Draws the button in one of three looks chosen in paintEvent. The disabled look has an etched
 * image and caption. The pressed or down look has a lowered bevel, the down image and shifted
 * content. In the normal look, hover adds a raised bevel and the hover caption colour. The
 * background is optional: a fill colour, or a shared checkerboard behind a down button. drawImage
 * either draws an image as it is or goes through drawTransparent, whose per-button cache holds
 * colour-keyed copies until an image setter clears it. Measuring and drawing share captionBuffer
 * and captionFlags.
 */
#include "controls/GlimButton.h"

#include "controls/GlimDownPattern.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

namespace {

QImage& downPatternStorage()
{
    // One pattern serves all buttons. It is built on first use and freed by any button's
    // destructor.
    static QImage pattern;
    return pattern;
}

QColor systemColor(QPalette::ColorRole role)
{
    return QApplication::palette().color(role);
}

// The system's 3D colours: button face, highlight and shadow.
QColor btnFace()
{
    return systemColor(QPalette::Button);
}
QColor btnHighlight()
{
    return systemColor(QPalette::Light);
}
QColor btnShadow()
{
    return systemColor(QPalette::Dark);
}

// Every pixel of the image that is exactly black becomes the colour; the
// rest is transparent.
QImage blackPartsIn(const QImage& image, const QColor& color)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage mask(source.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    const QRgb paint = color.rgba();
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // Only pixels that are not fully transparent and have red, green and blue all zero are
            // copied in the colour.
            if (qAlpha(in[x]) != 0 && (in[x] & 0x00FFFFFFu) == 0)
                out[x] = paint;
        }
    }
    return mask;
}

} // namespace

const QImage& DownPatternBitmap()
{
    QImage& pattern = downPatternStorage();
    // Built only while null, so its colours are the palette's at build time. Squares where x + y
    // is even take the highlight colour; the others keep the button face.
    if (pattern.isNull()) {
        pattern = QImage(8, 8, QImage::Format_RGB32);
        pattern.fill(btnFace());
        const QRgb lit = btnHighlight().rgb();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x + y) % 2 == 0)
                    pattern.setPixel(x, y, lit);
    }
    return pattern;
}

void FreeDownPatternBitmap()
{
    downPatternStorage() = QImage();
}

QString TGlimButton::captionBuffer() const
{
    // The wrapped caption carries one trailing space, measured and drawn.
    return m_wordWrap ? m_caption + QLatin1Char(' ') : m_caption;
}

int TGlimButton::captionFlags() const
{
    // The & accelerator marker is drawn as an underline under the next character, in measuring and
    // drawing alike.
    int flags = Qt::TextShowMnemonic;
    if (m_wordWrap)
        flags |= Qt::TextWordWrap | Qt::TextIncludeTrailingSpaces;
    return flags;
}

QPoint TGlimButton::measureCaption() const
{
    const int left = m_textMarginLeft;
    // The measuring box runs from the left margin to the width less 4 and the right margin, and a
    // wrapped caption breaks at that width. For width 100 and margins 4 and 6, the box runs from 4
    // to 90, 86 pixels wide.
    const int right = width() - 4 - m_textMarginRight;
    const QFontMetrics metrics(font());
    const QRect box(left, 0, std::max(0, right - left), 0);
    const QRect measured =
        metrics.boundingRect(box, captionFlags() | Qt::AlignLeft | Qt::AlignTop, captionBuffer());
    // x is a right edge that includes the left margin; the layout uses it as the caption width.
    return {left + measured.width(), measured.height()};
}

void TGlimButton::drawCaption(QPainter& p, QRect rect, const QColor& color) const
{
    // The left margin lies inside the caption box, so the text starts after it. A box that ends up
    // empty draws nothing.
    rect.setLeft(rect.left() + m_textMarginLeft);
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    int flags = captionFlags() | Qt::AlignTop;
    switch (m_alignment) {
    case TAlignment::taLeftJustify:
        flags |= Qt::AlignLeft;
        break;
    case TAlignment::taRightJustify:
        flags |= Qt::AlignRight;
        break;
    case TAlignment::taCenter:
        flags |= Qt::AlignHCenter;
        break;
    }
    QString text = captionBuffer();
    // A single-line caption that does not fit ends in an ellipsis.
    if (!m_wordWrap && !text.contains(QLatin1Char('\n')))
        text = QFontMetrics(p.font()).elidedText(text, Qt::ElideRight, rect.width(),
                                                 Qt::TextShowMnemonic);
    p.save();
    p.setClipRect(rect);
    p.setPen(color);
    p.drawText(rect, flags, text);
    p.restore();
}

void TGlimButton::drawBevel(QPainter& p, bool pressed) const
{
    if (!hasOption(TGlimButtonOption::boShowBevel))
        return;
    // Being pressed flips the style: a raised button pressed looks lowered, and a lowered one
    // pressed looks raised. The raised look puts the top colour on the left and top edges.
    const bool raised = (m_bevelStyle == TBevelStyle::bsRaised) != pressed;
    const QColor first = raised ? m_shadowTopColor : m_shadowBottomColor;
    const QColor second = raised ? m_shadowBottomColor : m_shadowTopColor;
    const int w = width();
    const int h = height();
    // Left column and top row, then right column and bottom row, each line
    // without its end point.
    p.fillRect(QRect(0, 0, 1, h), first);
    p.fillRect(QRect(0, 0, w - 1, 1), first);
    p.fillRect(QRect(w - 1, 0, 1, h - 1), second);
    p.fillRect(QRect(1, h - 1, w - 1, 1), second);
}

void TGlimButton::drawImage(QPainter& p, int x, int y, const QImage& image)
{
    // Pictures of a skinned button are drawn as authored in every state:
    // nothing is cut out of one look that another keeps.
    if (hasOption(TGlimButtonOption::boTransparentBitmaps) &&
        !hasOption(TGlimButtonOption::boNothingTransparent))
        drawTransparent(p, x, y, image);
    else
        p.drawImage(x, y, image);
}

void TGlimButton::drawTransparent(QPainter& p, int x, int y, const QImage& image)
{
    // The colour of the top-left pixel is the transparency key.
    auto found = m_keyedImages.constFind(image.cacheKey());
    // One entry per source image, keyed by QImage::cacheKey, so each image is keyed only once
    // until imagesChanged.
    if (found == m_keyedImages.constEnd()) {
        QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
        const QRgb corner = keyed.pixel(0, 0);
        const QRgb key = corner & 0x00FFFFFFu;
        // A picture whose corner is already see-through carries its own
        // transparency; keying on that corner's colour would also cut out
        // black lettering.
        const bool ownTransparency = qAlpha(corner) != 255;
        for (int row = 0; row < keyed.height() && !ownTransparency; ++row) {
            auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(row));
            // Every pixel with the corner's red, green and blue, whatever its alpha, becomes fully
            // transparent.
            for (int col = 0; col < keyed.width(); ++col)
                if ((line[col] & 0x00FFFFFFu) == key)
                    line[col] = 0;
        }
        found = m_keyedImages.insert(image.cacheKey(),
                                     keyed.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    p.drawImage(x, y, *found);
}

void TGlimButton::drawDisabledImage(QPainter& p, int x, int y, const QImage& image) const
{
    // The black parts of the image, etched: highlight below right, shadow on top.
    p.drawImage(x + 1, y + 1, blackPartsIn(image, btnHighlight()));
    p.drawImage(x, y, blackPartsIn(image, btnShadow()));
}

void TGlimButton::drawPopupMark(QPainter& p, int x, int y, const QColor& color) const
{
    // A small triangle pointing down, 7 pixels wide at the top.
    for (int row = 0; row < 4; ++row)
        p.fillRect(QRect(x + row, y - 1 + row, 7 - 2 * row, 1), color);
}

void TGlimButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A palette from a TGlimPalette matters only on palette-based displays,
    // which Qt does not drive: nothing to select here.
    const QRect all = rect();
    // A fill takes precedence over the down pattern; without either, nothing is painted under the
    // content.
    if (hasOption(TGlimButtonOption::boFillBackground)) {
        const ColorNumber c = m_backgroundColor;
        // Reads the low three bytes as red, green and blue; any higher bits are ignored.
        p.fillRect(all, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    } else if (m_down && m_showDownPattern) {
        p.fillRect(all, QBrush(DownPatternBitmap()));
    }
    // With this option the bevel is drawn in every state; the state branches below may draw
    // another bevel over it.
    if (hasOption(TGlimButtonOption::boAlwaysBevel))
        drawBevel(p, m_buttonHeld);

    p.setFont(font());
    const GlimButtonLayout layout = computeLayout();
    QRect caption(layout.textX, layout.textY, layout.tw, layout.th);
    const bool showCaption = !hasOption(TGlimButtonOption::boIconOnly) && !m_caption.isEmpty();

    // Disabled look: a down button keeps a lowered bevel. The image is DisabledBitmap if set, else
    // Bitmap's black parts etched. The caption is drawn twice for the same etched effect.
    if (!m_enabled) {
        if (m_down)
            drawBevel(p, true);
        if (!m_disabledBitmap.isNull())
            drawImage(p, layout.imageX, layout.imageY, m_disabledBitmap);
        else if (!m_bitmap.isNull())
            drawDisabledImage(p, layout.imageX, layout.imageY, m_bitmap);
        if (showCaption) {
            drawCaption(p, caption.translated(1, 1), btnHighlight());
            drawCaption(p, caption, btnShadow());
        }
        return;
    }

    // Pressed look, used while held with the pointer inside or while down. The drop-down mark is
    // not drawn in this look.
    if ((m_buttonHeld && m_mouseInside) || m_down) {
        drawBevel(p, true);
        // The caption moves 1,1 down-right in whichever look appears lowered: pressed for the
        // raised style here, unpressed for the lowered style below.
        if (m_bevelStyle == TBevelStyle::bsRaised)
            caption.translate(1, 1);
        const QImage& image = !m_downBitmap.isNull() ? m_downBitmap : m_bitmap;
        if (!image.isNull()) {
            // The image moves 1,1 only with boPushedEffect.
            const int shift = hasOption(TGlimButtonOption::boPushedEffect) ? 1 : 0;
            drawImage(p, layout.imageX + shift, layout.imageY + shift, image);
        }
        if (showCaption)
            drawCaption(p, caption, m_fontColor);
        return;
    }

    QColor textColor = m_fontColor;
    // Hover gives the raised bevel and FontColor; otherwise there is no bevel, and the caption
    // uses UnselectedFontColor.
    if (m_mouseInside)
        drawBevel(p, false);
    else
        textColor = m_unselectedFontColor;
    if (m_bevelStyle == TBevelStyle::bsLowered)
        caption.translate(1, 1);
    if (!m_bitmap.isNull()) {
        // With boMonoDisplay and a NoFocusBitmap, the idle image is NoFocusBitmap; hover and every
        // other case show Bitmap. The idle image is keyed unless boNothingTransparent is set,
        // whether or not boTransparentBitmaps is.
        if (m_mouseInside || !hasOption(TGlimButtonOption::boMonoDisplay) ||
            m_noFocusBitmap.isNull())
            drawImage(p, layout.imageX, layout.imageY, m_bitmap);
        else if (hasOption(TGlimButtonOption::boNothingTransparent))
            p.drawImage(layout.imageX, layout.imageY, m_noFocusBitmap);
        else
            drawTransparent(p, layout.imageX, layout.imageY, m_noFocusBitmap);
        // The mark sits 3 pixels right of the image, at its middle row. Without an image it sits 3
        // pixels right of the caption box. It is drawn in the caption colour in both cases.
        if (hasDropDownMark())
            drawPopupMark(p, layout.imageX + m_bitmap.width() + 3,
                          layout.imageY + m_bitmap.height() / 2, textColor);
    } else if (hasDropDownMark()) {
        drawPopupMark(p, layout.textX + layout.tw + 3, layout.textY + layout.th / 2, textColor);
    }
    if (showCaption)
        drawCaption(p, caption, textColor);
}
