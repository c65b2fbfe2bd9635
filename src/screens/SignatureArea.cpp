#include "screens/SignatureArea.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTabletEvent>
#include <QTouchEvent>

namespace {

QPen signaturePen(qreal width)
{
    // Antialiased with round ends and joins, so that strokes look like ink.
    return QPen(QColor(0, 0, 255), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

SignatureArea::SignatureArea(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("imgFirma"));
    setAccessibleName(QStringLiteral("Firma"));
    // A tap here leaves the text fields, so the on-screen keyboard goes away.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_AcceptTouchEvents);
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

void SignatureArea::putPenDown(QPointF at)
{
    m_penPosition = at;
    m_penDown = true;
    m_signatureDrawn = true;
    emit changed();
}

void SignatureArea::drawTo(QPointF to, qreal width)
{
    if (!m_penDown)
        return;
    {
        QPainter painter(&m_bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(signaturePen(width));
        painter.drawLine(m_penPosition, to);
    }
    const int margin = static_cast<int>(width) + 1;
    update(QRectF(m_penPosition, to)
               .normalized()
               .toAlignedRect()
               .adjusted(-margin, -margin, margin, margin));
    m_penPosition = to;
    emit changed();
}

bool SignatureArea::secondTap(QPointF at, quint64 time)
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    const bool second = m_tapped &&
                        time - m_tapTime <= quint64(hints->mouseDoubleClickInterval()) &&
                        QLineF(at, m_tapAt).length() <= hints->touchDoubleTapDistance();
    if (!second)
        return false;
    // As the second press of a double click: the area is blank and starts
    // nothing, and a third tap is a first one again.
    m_tapped = false;
    m_penDown = false;
    clear();
    return true;
}

void SignatureArea::mousePressEvent(QMouseEvent* event)
{
    putPenDown(event->position());
    event->accept();
}

void SignatureArea::mouseMoveEvent(QMouseEvent* event)
{
    drawTo(event->position(), PenWidth);
    event->accept();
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

bool SignatureArea::strokeBegins(QPointF at, quint64 time)
{
    // A finger or a pen takes the focus as a click does.
    setFocus(Qt::MouseFocusReason);
    const bool cleared = secondTap(at, time);
    if (!cleared)
        putPenDown(at);
    m_tapAt = at;
    m_tapTime = time;
    m_moved = false;
    return !cleared;
}

void SignatureArea::strokeMoves(QPointF to, qreal width)
{
    if (!m_penDown)
        return;
    m_moved = m_moved || QLineF(to, m_tapAt).length() >
                             QGuiApplication::styleHints()->touchDoubleTapDistance();
    drawTo(to, width);
}

void SignatureArea::strokeEnds()
{
    m_tapped = m_penDown && !m_moved;
    m_penDown = false;
}

void SignatureArea::tabletEvent(QTabletEvent* event)
{
    switch (event->type()) {
    case QEvent::TabletPress:
        strokeBegins(event->position(), event->timestamp());
        break;
    case QEvent::TabletMove:
        strokeMoves(event->position(),
                    PenWidth + (WidestPen - PenWidth) * std::clamp(event->pressure(), 0.0, 1.0));
        break;
    case QEvent::TabletRelease:
        strokeEnds();
        break;
    default:
        break;
    }
    // Taken here: no mouse event follows for the pen.
    event->accept();
}

bool SignatureArea::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        touch(static_cast<QTouchEvent*>(event));
        return true;
    default:
        return QWidget::event(event);
    }
}

void SignatureArea::touch(QTouchEvent* event)
{
    event->accept();
    if (event->type() == QEvent::TouchCancel) {
        m_penDown = false;
        m_finger = -1;
        return;
    }
    if (event->type() == QEvent::TouchBegin && !event->points().isEmpty()) {
        const QEventPoint& first = event->points().constFirst();
        // The clearing tap draws nothing.
        m_finger = strokeBegins(first.position(), event->timestamp()) ? first.id() : -1;
    }
    for (const QEventPoint& point : event->points()) {
        if (point.id() != m_finger)
            continue;
        if (point.state() == QEventPoint::State::Updated) {
            strokeMoves(point.position(), PenWidth);
        } else if (point.state() == QEventPoint::State::Released) {
            strokeEnds();
            m_finger = -1;
        }
    }
}
