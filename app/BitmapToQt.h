#pragma once

// The platform's colours and bitmaps in Qt's types.

#include "platform/Bitmap.h"

#include <QColor>
#include <QImage>
#include <QSize>

#include <climits>

QColor ToQColor(TColor color);
// The bitmap's pixels in a Qt image: its top-left corner of at most `most`
// pixels (all of it by default), which is all that a control of that size
// shows of a larger picture.
QImage ToQImage(const Bitmap& bitmap, QSize most = QSize(INT_MAX, INT_MAX));
