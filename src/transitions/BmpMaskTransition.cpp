#include "transitions/BmpMaskTransition.h"

#include "core/Logging.h"
#include "core/PathResolver.h"
#include "transitions/TransitionKernels.h"

#include <QImageReader>

#include <cstring>

namespace {
constexpr int DefaultDuration = 1000;
constexpr int DefaultSmoothing = 1;
constexpr int OrderPerGreyLevel = 257;
} // namespace

BmpMaskTransition::BmpMaskTransition(QObject* parent)
    : ThresholdTransition(DefaultDuration, DefaultSmoothing, parent)
{}

void BmpMaskTransition::setMask(const QImage& mask)
{
    const bool eightBit = mask.depth() == 8 && (mask.format() == QImage::Format_Grayscale8 ||
                                                mask.format() == QImage::Format_Indexed8);
    if (!eightBit) {
        if (!mask.isNull())
            qCWarning(lcTransitions)
                << "Transition mask should have 8 bits per pixel; it has" << mask.depth();
        m_mask = QImage();
    } else {
        m_mask = mask.convertToFormat(QImage::Format_Grayscale8);
    }
    invalidateOrder();
}

bool BmpMaskTransition::loadMask(const QString& fileName)
{
    QImageReader reader(PathResolver::resolve(fileName));
    const QImage image = reader.read();
    if (image.isNull())
        qCWarning(lcTransitions) << "transition mask" << fileName
                                 << "cannot be read:" << reader.errorString();
    setMask(image);
    return isUsable();
}

void BmpMaskTransition::composeFrame(const QImage& from, const QImage& to, double progress,
                                     QImage& out) const
{
    if (isUsable()) {
        ThresholdTransition::composeFrame(from, to, progress, out);
        return;
    }
    TransitionKernels::FrameInputs in;
    if (in.prepare(from, to, out))
        TransitionKernels::blendFrame(in.from(), in.to(), TransitionKernels::alphaOf(progress),
                                      out);
}

void BmpMaskTransition::buildOrder(QSize size, quint16* order) const
{
    QImage grey = m_mask;
    if (grey.size() != size)
        grey = grey.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_Grayscale8);
    const int width = size.width();
    for (int y = 0; y < size.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        quint16* orderRow = order + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            orderRow[x] = static_cast<quint16>(row[x] * OrderPerGreyLevel);
    }
}
