#pragma once

#include <QImage>

// The 8 x 8 dotted pattern shared by all buttons: made when first needed.
const QImage& DownPatternBitmap();
void FreeDownPatternBitmap();
