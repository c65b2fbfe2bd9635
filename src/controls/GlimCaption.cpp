/*
 * Handles the "&" accelerator markers in captions: StripAccelerators gives the display text,
 * AcceleratorChar finds the marked character, and IsAccelerator compares a typed key with it
 * without regard to case.
 */
#include "controls/GlimCaption.h"

QString StripAccelerators(const QString& caption)
{
    QString result;
    result.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
                result += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        result += caption.at(i);
    }
    return result;
}

QChar AcceleratorChar(const QString& caption)
{
    // A doubled "&&" is skipped as a pair, so "A&&B&C" gives 'C'; a single "&" at the very end
    // marks nothing, as the loop stops one character early.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) != QLatin1Char('&'))
            return caption.at(i + 1);
        ++i;
    }
    return {};
}

bool IsAccelerator(QChar typed, const QString& caption)
{
    const QChar accel = AcceleratorChar(caption);
    return !accel.isNull() && !typed.isNull() && accel.toUpper() == typed.toUpper();
}
