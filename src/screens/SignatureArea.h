#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

class QTouchEvent;

// The signature area of the registration screen: a bitmap the physician
// draws on with the mouse, a finger or a pen. A press (any button, a finger,
// the pen's tip) puts the pen down without drawing and counts as a
// signature; moving with the pen down draws straight blue lines, 3 pixels
// wide, wider the harder a pen presses; a release lifts the pen; a double
// click or a double tap clears. One finger draws: others are ignored.
class SignatureArea final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PenWidth = 3;
    // The width of a stroke drawn with a pen pressed as hard as it reports.
    static constexpr int WidestPen = 9;

    explicit SignatureArea(QWidget* parent = nullptr);

    // Sizes the bitmap to the area and makes it white; nothing is signed.
    void clear();
    // Shows a stored signature: the bitmap takes the picture's size and
    // content, and counts as signed.
    void setPicture(const QImage& picture);

    const QImage& bitmap() const { return m_bitmap; }
    bool signatureDrawn() const { return m_signatureDrawn; }
    bool penDown() const { return m_penDown; }

signals:
    // The bitmap or the signed state changed.
    void changed();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;

private:
    void touch(QTouchEvent* event);
    // A tap that follows a tap, near it and soon enough, clears; true then.
    bool secondTap(QPointF at, quint64 time);
    // False when the press was a second tap, which cleared the area.
    bool strokeBegins(QPointF at, quint64 time);
    void strokeMoves(QPointF to, qreal width);
    void strokeEnds();
    void putPenDown(QPointF at);
    void drawTo(QPointF to, qreal width);

    QImage m_bitmap;
    QPointF m_penPosition;
    bool m_signatureDrawn = false;
    bool m_penDown = false;
    // The finger that draws, -1 when none.
    int m_finger = -1;
    // The last tap (a press lifted where it went down), for a double tap.
    QPointF m_tapAt;
    quint64 m_tapTime = 0;
    bool m_tapped = false;
    bool m_moved = false;
};
