/*
 * Declares the bitmap push button, a QWidget that draws its whole look itself from four images, a
 * caption, colours and option flags. It drives its hover, held and down states from mouse, touch
 * and accelerator input. Each property is exposed through Q_PROPERTY, so Qt's property system can
 * read and write it by name. Setters in GlimButton.cpp change state and repaint; the input helpers
 * in GlimButtonInput.cpp move the state flags and emit the signals; the paint helpers in
 * GlimButtonPaint.cpp read those flags and the layout from computeLayout. Grouped buttons
 * coordinate only through their shared parent's children.
 */
#pragma once

#include "controls/GlimButtonLayout.h"
#include "controls/GlimButtonTypes.h"
#include "controls/GlimPalette.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPainter;

// The push button of every screen: paints itself over its parent's background
// from up to four images and an optional caption, with hover and pressed
// looks, bevels, sounds, radio groups and a drop-down menu.
//
// The button keeps its own enabled flag (setEnabled/isEnabled hide QWidget's):
// the widget itself stays enabled, so a disabled button still receives mouse
// input and ignores it.
class TGlimButton final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TAlignment Alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(bool AllowAllUp READ allowAllUp WRITE setAllowAllUp)
    Q_PROPERTY(TBevelStyle BevelStyle READ bevelStyle WRITE setBevelStyle)
    Q_PROPERTY(QImage NoFocusBitmap READ noFocusBitmap WRITE setNoFocusBitmap)
    Q_PROPERTY(QImage Bitmap READ bitmap WRITE setBitmap)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(qint32 GroupIndex READ groupIndex WRITE setGroupIndex)
    Q_PROPERTY(QImage DisabledBitmap READ disabledBitmap WRITE setDisabledBitmap)
    Q_PROPERTY(bool Down READ isDown WRITE setDown)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(TGlimButtonLayout Layout READ bitmapLayout WRITE setBitmapLayout)
    Q_PROPERTY(TGlimButtonOptions Options READ options WRITE setOptions)
    Q_PROPERTY(TGlimButtonShadingType ShadingType READ shadingType WRITE setShadingType)
    Q_PROPERTY(bool ShowDownPattern READ showDownPattern WRITE setShowDownPattern)
    Q_PROPERTY(QColor UnselectedFontColor READ unselectedFontColor WRITE setUnselectedFontColor)
    Q_PROPERTY(QColor FontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(bool WordWrap READ wordWrap WRITE setWordWrap)
    Q_PROPERTY(bool SoundClick READ soundClick WRITE setSoundClick)
    Q_PROPERTY(bool SoundClickDouble READ soundClickDouble WRITE setSoundClickDouble)
    Q_PROPERTY(QString SoundClickResource READ soundClickResource WRITE setSoundClickResource)
    Q_PROPERTY(bool SoundMouseIn READ soundMouseIn WRITE setSoundMouseIn)
    Q_PROPERTY(QString SoundMouseInResource READ soundMouseInResource WRITE setSoundMouseInResource)
    Q_PROPERTY(QImage DownBitmap READ downBitmap WRITE setDownBitmap)
    Q_PROPERTY(qint32 ShadowBorder READ shadowBorder WRITE setShadowBorder)
    Q_PROPERTY(QColor ShadowTopColor READ shadowTopColor WRITE setShadowTopColor)
    Q_PROPERTY(QColor ShadowBottomColor READ shadowBottomColor WRITE setShadowBottomColor)
    Q_PROPERTY(ColorNumber BackgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(qint32 TextMarginLeft READ textMarginLeft WRITE setTextMarginLeft)
    Q_PROPERTY(qint32 TextMarginRight READ textMarginRight WRITE setTextMarginRight)
    Q_PROPERTY(QString Hint READ hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)

public:
    // A new button shows the idle NoFocusBitmap (boMonoDisplay), the drop-down mark, the bevel,
    // the pushed image shift and colour-keyed images. Every other option starts off, among them
    // boFillBackground, boAlwaysBevel, boIconOnly and boNothingTransparent.
    static constexpr TGlimButtonOptions DefaultOptions =
        TGlimButtonOptions(TGlimButtonOption::boMonoDisplay) | TGlimButtonOption::boPopupMark |
        TGlimButtonOption::boShowBevel | TGlimButtonOption::boPushedEffect |
        TGlimButtonOption::boTransparentBitmaps;

    explicit TGlimButton(QWidget* parent = nullptr);
    ~TGlimButton() override;

    TAlignment alignment() const { return m_alignment; }
    void setAlignment(TAlignment value);
    bool allowAllUp() const { return m_allowAllUp; }
    void setAllowAllUp(bool value);
    TBevelStyle bevelStyle() const { return m_bevelStyle; }
    void setBevelStyle(TBevelStyle value);

    const QImage& noFocusBitmap() const { return m_noFocusBitmap; }
    void setNoFocusBitmap(const QImage& picture);
    const QImage& bitmap() const { return m_bitmap; }
    void setBitmap(const QImage& picture);
    const QImage& disabledBitmap() const { return m_disabledBitmap; }
    void setDisabledBitmap(const QImage& picture);
    const QImage& downBitmap() const { return m_downBitmap; }
    void setDownBitmap(const QImage& picture);

    const QString& caption() const { return m_caption; }
    void setCaption(const QString& value);
    qint32 groupIndex() const { return m_groupIndex; }
    void setGroupIndex(qint32 value);
    // Always false for an ungrouped button, because setDown ignores those.
    bool isDown() const { return m_down; }
    void setDown(bool value);
    // m_dropDownMenu is a QPointer, so this returns null once the menu has been destroyed; the
    // button neither parents nor deletes the menu.
    QMenu* dropDownMenu() const { return m_dropDownMenu; }
    void setDropDownMenu(QMenu* menu);
    // These hide QWidget::isEnabled and setEnabled, which are not virtual. A call through a
    // QWidget pointer reaches the widget's own state, not this flag.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool value);
    TGlimButtonLayout bitmapLayout() const { return m_layout; }
    void setBitmapLayout(TGlimButtonLayout value);
    TGlimButtonOptions options() const { return m_options; }
    void setOptions(TGlimButtonOptions value);
    TGlimButtonShadingType shadingType() const { return m_shadingType; }
    void setShadingType(TGlimButtonShadingType value);
    bool showDownPattern() const { return m_showDownPattern; }
    void setShowDownPattern(bool value);
    // Caption colour in the normal look.
    QColor unselectedFontColor() const { return m_unselectedFontColor; }
    void setUnselectedFontColor(const QColor& value);
    // The font's colour: the caption colour on hover and while pressed.
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor& value);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool value);

    // The click sound plays on a press and, with soundClickDouble, again when a click completes.
    // The mouse-in sound plays on each entry.
    bool soundClick() const { return m_soundClick; }
    void setSoundClick(bool value);
    bool soundClickDouble() const { return m_soundClickDouble; }
    void setSoundClickDouble(bool value) { m_soundClickDouble = value; }
    const QString& soundClickResource() const { return m_soundClickResource; }
    void setSoundClickResource(const QString& value) { m_soundClickResource = value; }
    bool soundMouseIn() const { return m_soundMouseIn; }
    void setSoundMouseIn(bool value) { m_soundMouseIn = value; }
    const QString& soundMouseInResource() const { return m_soundMouseInResource; }
    void setSoundMouseInResource(const QString& value) { m_soundMouseInResource = value; }

    qint32 shadowBorder() const { return m_shadowBorder; }
    void setShadowBorder(qint32 value) { m_shadowBorder = value; }
    // Bevel colours. drawBevel puts the top colour on the left and top edges of the raised look
    // and the bottom colour on the other two; they start as the palette's Light and Dark.
    QColor shadowTopColor() const { return m_shadowTopColor; }
    void setShadowTopColor(const QColor& value) { m_shadowTopColor = value; }
    QColor shadowBottomColor() const { return m_shadowBottomColor; }
    void setShadowBottomColor(const QColor& value) { m_shadowBottomColor = value; }
    TGlimPalette* glimPalette() const { return m_palette; }
    void setGlimPalette(TGlimPalette* palette);
    // Stored palette-relative (ToPaletteColor); only the low three bytes paint.
    ColorNumber backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(ColorNumber value);
    void setBackgroundColor(const QColor& value);
    // The text margins narrow the caption's measuring width. The left margin also moves the drawn
    // text right inside the caption box.
    qint32 textMarginLeft() const { return m_textMarginLeft; }
    void setTextMarginLeft(qint32 value) { m_textMarginLeft = value; }
    qint32 textMarginRight() const { return m_textMarginRight; }
    void setTextMarginRight(qint32 value) { m_textMarginRight = value; }

    // Tooltip text, shown only while showHint is set. For icon-only buttons, setOptions and
    // setCaption write it.
    const QString& hint() const { return m_hint; }
    void setHint(const QString& value) { m_hint = value; }
    bool showHint() const { return m_showHint; }
    void setShowHint(bool value) { m_showHint = value; }
    // Menu shown on a right click.
    QMenu* popupMenu() const { return m_popupMenu; }
    void setPopupMenu(QMenu* menu) { m_popupMenu = menu; }

    // Runs OnClick.
    void click();
    // A typed character offered as a possible accelerator; true when handled.
    bool dialogChar(QChar typed);

    // Hover state as the paint code sees it. Entry, a press and dialogChar set it; a leave and
    // checkPosition clear it.
    bool mouseInside() const { return m_mouseInside; }
    // True from a left press until its release, or until the drop-down menu closes.
    bool buttonHeld() const { return m_buttonHeld; }
    // The layout for the current size, images and caption.
    GlimButtonLayout computeLayout() const;

signals:
    void OnClick();
    void OnEnter(); // the mouse came over the button
    void OnExit();  // the mouse left the button

protected:
    // Handles accelerator shortcuts and tooltips itself, then passes everything else to QWidget.
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // GlimButtonInput.cpp
    void press();
    void release();
    void rightButtonUp();
    void mouseEntered();
    void mouseLeft();
    // Recomputes whether the cursor is over the button and clears m_mouseInside when it is not.
    bool checkPosition();
    void cancelMouseCapture();
    // Siblings under the same parent with this button's group index, this button excluded.
    QList<TGlimButton*> groupMembers() const;
    void updateShortcuts();

    // GlimButtonPaint.cpp
    QPoint measureCaption() const;
    QString captionBuffer() const;
    int captionFlags() const;
    void drawBevel(QPainter& p, bool pressed) const;
    // Not const, because drawTransparent fills m_keyedImages.
    void drawImage(QPainter& p, int x, int y, const QImage& image);
    void drawTransparent(QPainter& p, int x, int y, const QImage& image);
    void drawDisabledImage(QPainter& p, int x, int y, const QImage& image) const;
    void drawPopupMark(QPainter& p, int x, int y, const QColor& color) const;
    void drawCaption(QPainter& p, QRect rect, const QColor& color) const;
    void imagesChanged();

    bool hasOption(TGlimButtonOption option) const { return m_options.testFlag(option); }
    bool hasDropDownMark() const;

    TAlignment m_alignment = TAlignment::taCenter;
    bool m_allowAllUp = false;
    TBevelStyle m_bevelStyle = TBevelStyle::bsRaised;
    QImage m_noFocusBitmap;
    QImage m_bitmap;
    QImage m_disabledBitmap;
    QImage m_downBitmap;
    QString m_caption;
    // 0 means no group. Buttons with the same non-zero index under one parent act as radio
    // buttons.
    qint32 m_groupIndex = 0;
    // Latched state of a grouped button, painted with the pressed look.
    bool m_down = false;
    // When set, a press opens this menu below the button instead of clicking.
    QPointer<QMenu> m_dropDownMenu;
    // The button's own enabled flag; the widget itself stays enabled.
    bool m_enabled = true;
    TGlimButtonLayout m_layout = TGlimButtonLayout::blBitmapTop;
    TGlimButtonOptions m_options = DefaultOptions;
    TGlimButtonShadingType m_shadingType = TGlimButtonShadingType::stMedium;
    bool m_showDownPattern = false;
    QColor m_unselectedFontColor;
    QColor m_fontColor;
    bool m_wordWrap = false;
    bool m_soundClick = false;
    bool m_soundClickDouble = false;
    QString m_soundClickResource;
    bool m_soundMouseIn = false;
    QString m_soundMouseInResource;
    qint32 m_shadowBorder = 1;
    QColor m_shadowTopColor;
    QColor m_shadowBottomColor;
    // Held as a QPointer, so it reads null after the palette object is destroyed; paintEvent does
    // not select it.
    QPointer<TGlimPalette> m_palette;
    // Painted only with boFillBackground; the low three bytes give red, green and blue.
    ColorNumber m_backgroundColor = clBlack;
    qint32 m_textMarginLeft = 0;
    qint32 m_textMarginRight = 0;
    QString m_hint;
    bool m_showHint = false;
    QPointer<QMenu> m_popupMenu;

    // Can be set without a real entry (by a press or dialogChar), while m_pointerOver tracks only
    // entry and leave reports.
    bool m_mouseInside = false;
    // Set only by press, for an enabled, visible button.
    bool m_buttonHeld = false;
    // The last enter or leave notification seen, so that one crossing is
    // handled once whether it comes from the window system or from a move
    // while the button is held.
    bool m_pointerOver = false;
    // Ids returned by grabShortcut for the current accelerator; they are released before new ones
    // are grabbed.
    QList<int> m_shortcutIds;
    // Images with their key colour made transparent, by image cache key.
    QHash<qint64, QImage> m_keyedImages;
};
