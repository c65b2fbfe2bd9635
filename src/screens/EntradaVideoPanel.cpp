/*
 * Shows video frames from a sink on an ordinary widget, with a plain colour when it has none, and
 * reports left clicks. The sink's videoFrameChanged signal feeds showFrame, which turns each valid
 * frame into a QImage and schedules a repaint. paintEvent draws that image, or fills with the
 * colour while none is held.
 */
#include "screens/EntradaVideoPanel.h"

#include "movie/VideoFrameImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

EntradaVideoPanel::EntradaVideoPanel(QWidget* parent)
    : QWidget(parent)
    , m_sink(new QVideoSink(this))
{
    // Every paint covers the area it is asked for, with the colour or the frame, so Qt need not
    // clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &EntradaVideoPanel::showFrame);
}

void EntradaVideoPanel::setColor(const QColor& color)
{
    // Repainting only on a real change keeps repeated calls with the same colour from costing a
    // paint.
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void EntradaVideoPanel::clearFrame()
{
    m_frame = QImage();
    update();
}

void EntradaVideoPanel::showFrame(const QVideoFrame& frame)
{
    // An invalid frame comes when the player lets go of the sink: the last
    // picture stays until the screen goes.
    if (!frame.isValid())
        return;
    m_frame = videoFrameImage(frame);
    update();
}

void EntradaVideoPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_frame.isNull()) {
        painter.fillRect(event->rect(), m_color);
        return;
    }
    // The video fills the panel, as its display rectangle says.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The frame is stretched to the whole widget without keeping its aspect ratio: a 640x480 frame
    // on a 1024x600 panel fills all of it.
    painter.drawImage(rect(), m_frame);
    // Sent only when a frame was drawn, never for a colour fill.
    emit framePainted();
}

void EntradaVideoPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QWidget::mousePressEvent(event);
}

void EntradaVideoPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the left button to go down on the panel and come up inside it; a release
    // dragged outside emits nothing.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    QWidget::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}
