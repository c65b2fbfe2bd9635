#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

// The signature area of the registration screen: a bitmap the physician
// draws on with the mouse. A press (any button) puts the pen down without
// drawing and counts as a signature; moving with the pen down draws straight
// blue lines 3 pixels wide; a release lifts the pen; a double click clears.
class SignatureArea final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PenWidth = 3;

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
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage m_bitmap;
    QPoint m_penPosition;
    bool m_signatureDrawn = false;
    bool m_penDown = false;
};
