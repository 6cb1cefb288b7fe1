#include "app/BitmapToQt.h"

#include <algorithm>
#include <cstddef>
#include <vector>

QColor ToQColor(TColor color)
{
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

QImage ToQImage(const Bitmap& bitmap, QSize most)
{
    const int width = std::min(bitmap.Width(), most.width());
    const int height = std::min(bitmap.Height(), most.height());
    QImage image(width, height, QImage::Format_RGB32);
    const std::vector<TColor>& pixels = bitmap.Pixels();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.Width());
        for (int x = 0; x < width; ++x) {
            const TColor c = pixels[row + static_cast<std::size_t>(x)];
            line[x] = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
        }
    }
    return image;
}
