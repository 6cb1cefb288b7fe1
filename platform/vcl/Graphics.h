#pragma once

#include "platform/Bitmap.h"
#include "platform/Color.h"
#include "platform/vcl/Classes.h"

#include <functional>
#include <string>

// System colours: byte 3 set and the system colour's index below, so that
// they never equal a pixel colour. The window side looks them up in the
// desktop's palette when it paints.
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clBtnFace = 0xFF00000F;

inline constexpr bool IsSystemColor(TColor color) { return (color & 0xFF000000) == 0xFF000000 && color != clInvalid; }

// A control's font. Height follows the platform's rule: a negative value is
// the character height in pixels.
class TFont {
public:
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    int Height() const { return height_; }
    void SetHeight(int height);
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // Tells the control that shows the font about every change.
    void BindView(std::function<void()> changed) { changed_ = std::move(changed); }

private:
    std::string name_;
    int height_ = 0;  // 0: the desktop's size
    TColor color_ = clWindowText;
    std::function<void()> changed_;
};

// What an image control shows: its own copy of a bitmap.
class TPicture {
public:
    const TBitmap& Bitmap() const { return bitmap_; }
    // Takes a copy of `source` in its state now; later drawing into the
    // source does not change the picture.
    void SetBitmap(const TBitmap& source);

    // Raised after every change of the picture.
    TNotifyEvent OnChange;

    // Tells the control that shows the picture about every change; `sender`
    // is what OnChange reports.
    void BindView(TObject* sender, std::function<void()> changed)
    {
        sender_ = sender;
        changed_ = std::move(changed);
    }

private:
    TBitmap bitmap_;
    TObject* sender_ = nullptr;
    std::function<void()> changed_;
};
