#pragma once

#include "transitions/ThresholdTransition.h"

// Reveal shaped by a grey mask picture of 8 bits per pixel: a pixel switches to
// the new screen when the sweep passes its grey level, black first. A mask of
// another size is scaled to the screen. Without a usable mask the effect is not
// usable and, if run anyway, blends.
class BmpMaskTransition final : public ThresholdTransition
{
    Q_OBJECT

public:
    explicit BmpMaskTransition(QObject* parent = nullptr);

    bool isUsable() const override { return !m_mask.isNull(); }

    QImage mask() const { return m_mask; }
    // Takes a picture of 8 bits per pixel (grey or with a colour table); anything
    // else clears the mask.
    void setMask(const QImage& mask);
    bool loadMask(const QString& fileName);

    void composeFrame(const QImage& from, const QImage& to, double progress,
                      QImage& out) const override;

protected:
    void buildOrder(QSize size, quint16* order) const override;

private:
    QImage m_mask; // Grayscale8
};
