#include "platform/Bitmap.h"

#include <algorithm>

TColor PixelFormat::Representable(TColor color) const
{
    // Deeper formats are added by the codec; 24 bits hold every colour.
    return color & 0x00FFFFFF;
}

TColor TCanvas::Pixels(int x, int y) const
{
    if (x < 0 || y < 0 || x >= bitmap_.width_ || y >= bitmap_.height_)
        return clInvalid;
    return bitmap_.pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap_.width_) +
                           static_cast<std::size_t>(x)];
}

void TCanvas::Pixels(int x, int y, TColor color)
{
    if (x < 0 || y < 0 || x >= bitmap_.width_ || y >= bitmap_.height_)
        return;
    bitmap_.pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap_.width_) +
                    static_cast<std::size_t>(x)] = bitmap_.format_.Representable(color);
}

void TCanvas::FillRect(const TRect& rect)
{
    const int left = std::max(rect.Left, 0);
    const int top = std::max(rect.Top, 0);
    const int right = std::min(rect.Right, bitmap_.width_);
    const int bottom = std::min(rect.Bottom, bitmap_.height_);
    const TColor stored = bitmap_.format_.Representable(Brush.Color);
    for (int y = top; y < bottom; ++y) {
        auto row = bitmap_.pixels_.begin() + static_cast<std::ptrdiff_t>(y) * bitmap_.width_;
        std::fill(row + left, row + std::max(left, right), stored);
    }
}

void TBitmap::Create(int width, int height, const PixelFormat& format)
{
    if (width < 0 || height < 0)
        throw Exception("a bitmap cannot have a negative size");
    width_ = width;
    height_ = height;
    format_ = format;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                   format_.Representable(0));
}

void TBitmap::Assign(const TBitmap& source)
{
    if (&source == this)
        return;
    width_ = source.width_;
    height_ = source.height_;
    format_ = source.format_;
    pixels_ = source.pixels_;
}
