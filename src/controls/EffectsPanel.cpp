/*
 * Paints a panel's background. The colour fills the damaged area, then the picture is drawn where
 * pictureRect places it for the current mode, or tiled for Tile. Changing the picture or the mode
 * drops the cached scaled copy, and paintEvent rebuilds it when the needed pixel size changes.
 * Each setter schedules a repaint when something changed.
 */
#include "controls/EffectsPanel.h"

#include <QPaintEvent>
#include <QPainter>

EffectsPanel::EffectsPanel(QWidget* parent)
    : QWidget(parent)
{
    // The panel is marked opaque only when the colour is fully opaque, so Qt can skip what lies
    // behind it; a translucent colour needs the parent to show through.
    setAttribute(Qt::WA_OpaquePaintEvent, m_color.alpha() == 255);
}

void EffectsPanel::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    setAttribute(Qt::WA_OpaquePaintEvent, m_color.alpha() == 255);
    update();
}

void EffectsPanel::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    dropScaled();
    update();
}

void EffectsPanel::setPicture(const QImage& picture)
{
    setPicture(QPixmap::fromImage(picture));
}

void EffectsPanel::setPictureMode(PictureMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    dropScaled();
    update();
}

void EffectsPanel::dropScaled()
{
    m_scaled = QPixmap();
}

QRect EffectsPanel::pictureRect(QSize picture, QSize panel, PictureMode mode)
{
    if (picture.isEmpty() || panel.isEmpty())
        return {};
    QSize size = picture;
    switch (mode) {
    case PictureMode::Center:
        break;
    case PictureMode::CenterStretch:
        if (size.width() > panel.width() || size.height() > panel.height())
            size.scale(panel, Qt::KeepAspectRatio);
        break;
    case PictureMode::Stretch:
        return QRect(QPoint(0, 0), panel);
    case PictureMode::Tile:
        return QRect(QPoint(0, 0), picture);
    // For example, a 400x300 picture in a 200x100 panel scales to 200x150 and lands at y =
    // (100-150)/2 = -25, cropping the top and bottom.
    case PictureMode::Zoom:
        size.scale(panel, Qt::KeepAspectRatioByExpanding);
        break;
    }
    // Truncating division, so an odd difference leaves the extra pixel at the right/bottom.
    return QRect(QPoint((panel.width() - size.width()) / 2, (panel.height() - size.height()) / 2),
                 size);
}

void EffectsPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_color);
    if (m_picture.isNull())
        return;
    if (m_mode == PictureMode::Tile) {
        painter.drawTiledPixmap(rect(), m_picture);
        return;
    }
    const QRect target = pictureRect(m_picture.deviceIndependentSize().toSize(), size(), m_mode);
    // When the placed size equals the picture's own size, the picture is drawn as it is, with no
    // scaled copy.
    if (target.size() == m_picture.deviceIndependentSize().toSize()) {
        painter.drawPixmap(target.topLeft(), m_picture);
        return;
    }
    // The cache is kept in device pixels and tagged with the ratio. On a 2x screen, a 100x50
    // target is scaled to 200x100 and still drawn at 100x50.
    const QSize pixels = target.size() * devicePixelRatioF();
    if (m_scaled.size() != pixels) {
        m_scaled = m_picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaled.setDevicePixelRatio(devicePixelRatioF());
    }
    painter.drawPixmap(target.topLeft(), m_scaled);
}
