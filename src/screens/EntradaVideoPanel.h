#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class QVideoFrame;
class QVideoSink;

// The plain panel the intro video is shown on. It paints the video's frames
// itself, as an ordinary widget, so the skip button stays above the video
// and transitions capture it. A click anywhere on it is reported.
class EntradaVideoPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit EntradaVideoPanel(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    // Where the player delivers its frames.
    QVideoSink* videoSink() const { return m_sink; }
    // Back to the plain colour.
    void clearFrame();
    bool hasFrame() const { return !m_frame.isNull(); }

signals:
    void clicked();
    // A video frame has been painted.
    void framePainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showFrame(const QVideoFrame& frame);

    QColor m_color = Qt::black;
    QVideoSink* m_sink;
    QImage m_frame;
    bool m_pressed = false;
};
