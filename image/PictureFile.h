#pragma once

#include "platform/Bitmap.h"

#include <optional>
#include <vector>
#include <string>

// What loading a picture found besides its pixels.
struct PictureInfo {
    bool isPng = false;
    // The colour that every fully transparent pixel of a PNG was given: the
    // picture's background. Empty when the picture has no transparency.
    std::optional<TColor> transparentKey;
};

// Reads a BMP or a PNG picture, told apart by their signatures, into
// `bitmap`. A PNG becomes a 24-bit picture; its fully transparent pixels all
// get one key colour that no other pixel has. Throws Exception naming the
// file and the fault; `bitmap` is unchanged then.
PictureInfo LoadPictureFile(TBitmap& bitmap, const std::string& path);

// Load's two reads of one file, into the working and the untouched picture:
// both must give the same picture, or the file changed in between and
// Exception says so. Neither bitmap changes unless both reads succeed.
PictureInfo LoadPicturePair(TBitmap& work, TBitmap& pristine, const std::string& path);

// Chooses the key colour of a picture from the colours of its pixels, seen
// one at a time: the colour its fully transparent pixels carry when they all
// carry one and no other pixel has it; else the first colour, magenta
// (0xFF00FF) first and then 0x000000 upward, that no visible pixel has.
class TransparentKey {
public:
    TransparentKey();
    void Visible(TColor color);
    void Hidden(TColor color);
    bool AnyHidden() const { return carried_.has_value(); }
    TColor Choose() const;

private:
    std::vector<bool> used_;          // one bit per colour
    std::optional<TColor> carried_;   // the colour of the first hidden pixel
    bool oneCarried_ = true;          // every hidden pixel carries it
};

// The same for whole lists: the key for a picture whose fully transparent
// pixels carry the colours `hidden` and whose other pixels use `visible`.
TColor ChooseTransparentKey(const std::vector<TColor>& hidden, const std::vector<TColor>& visible);
