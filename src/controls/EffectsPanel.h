#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// How the background picture of a panel is laid out.
enum class PictureMode
{
    Center,        // natural size, centred
    CenterStretch, // centred; shrunk to fit, keeping its proportions, when larger than the panel
    Stretch,       // stretched over the whole panel
    Tile,          // repeated from the top-left corner
    Zoom,          // scaled to cover the whole panel, keeping its proportions, centred
};

// A panel that paints its own background, a colour and a picture over it;
// its child widgets are painted on top.
class EffectsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit EffectsPanel(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap& picture);
    void setPicture(const QImage& picture);

    PictureMode pictureMode() const { return m_mode; }
    void setPictureMode(PictureMode mode);

    // Where the picture lands in a panel of this size (for Tile: the first tile).
    static QRect pictureRect(QSize picture, QSize panel, PictureMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void dropScaled();

    QColor m_color = Qt::black;
    QPixmap m_picture;
    PictureMode m_mode = PictureMode::Center;
    // The picture scaled for the current size, so repaints under child widgets stay cheap.
    mutable QPixmap m_scaled;
};
