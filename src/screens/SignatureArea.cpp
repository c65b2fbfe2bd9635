#include "screens/SignatureArea.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

QPen signaturePen()
{
    // Antialiased with round ends and joins, so that strokes look like ink.
    return QPen(QColor(0, 0, 255), SignatureArea::PenWidth, Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin);
}

} // namespace

SignatureArea::SignatureArea(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("imgFirma"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void SignatureArea::clear()
{
    m_bitmap = QImage(size(), QImage::Format_RGB32);
    m_bitmap.fill(Qt::white);
    m_signatureDrawn = false;
    update();
    emit changed();
}

void SignatureArea::setPicture(const QImage& picture)
{
    m_bitmap = picture.convertToFormat(QImage::Format_RGB32);
    m_signatureDrawn = true;
    update();
    emit changed();
}

void SignatureArea::paintEvent(QPaintEvent*)
{
    // Like a picture control: the bitmap at the top left, as large as it is.
    QPainter painter(this);
    painter.drawImage(0, 0, m_bitmap);
}

void SignatureArea::mousePressEvent(QMouseEvent* event)
{
    m_penPosition = event->position().toPoint();
    m_penDown = true;
    m_signatureDrawn = true;
    emit changed();
    event->accept();
}

void SignatureArea::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_penDown)
        return;
    const QPoint to = event->position().toPoint();
    {
        QPainter painter(&m_bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(signaturePen());
        painter.drawLine(m_penPosition, to);
    }
    const int margin = PenWidth + 1;
    update(QRect(m_penPosition, to).normalized().adjusted(-margin, -margin, margin, margin));
    m_penPosition = to;
    emit changed();
}

void SignatureArea::mouseReleaseEvent(QMouseEvent* event)
{
    m_penDown = false;
    event->accept();
}

void SignatureArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click clears the area and starts nothing:
    // a blank area never counts as signed.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    m_penDown = false;
    clear();
    event->accept();
}
