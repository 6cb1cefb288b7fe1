#pragma once

// Conversions between the window classes' values and Qt's. Private to the
// window classes.

#include "platform/Bitmap.h"
#include "platform/vcl/Graphics.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <string>

inline QString ToQString(const std::string& text)
{
    return QString::fromStdString(text);
}

inline std::string FromQString(const QString& text)
{
    return text.toStdString();
}

// A pixel colour as it stands; a system colour from the desktop's palette.
QColor ToQColor(TColor color);

// The bitmap's pixels in a Qt image of the same size.
QImage ToQImage(const TBitmap& bitmap);

// `base` with the font's name and size, where they are set. The name comes
// first, then the Japanese families of this desktop, so that captions in
// Japanese are drawn even where the named font is missing.
QFont ToQFont(const TFont& font, QFont base);
