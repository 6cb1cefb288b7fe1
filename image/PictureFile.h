#pragma once

#include "particles/Limits.h"
#include "platform/Bitmap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What loading a picture found besides its pixels.
struct PictureInfo {
    bool isPng = false;
    // The colour that every fully transparent pixel of a PNG was given: the
    // picture's background. Empty when the picture has no transparency.
    std::optional<TColor> transparentKey;
};

// What the first bytes of a picture file say: its kind and its size, with
// every check of the headers that a full read makes. PictureHeadBytes hold
// the headers of either kind. Throws Exception naming `name` and the fault.
struct PictureHeader {
    bool isPng = false;
    int width = 0;
    int height = 0;
};
inline constexpr std::size_t PictureHeadBytes = 256;
PictureHeader ReadPictureHeader(const std::uint8_t* data, std::size_t size, const std::string& name);

// How far a load may go. The window loads any picture that the readers take;
// the renderer refuses a picture too large to run from its header.
struct LoadBounds {
    // A picture wider or taller than this is refused with PictureTooLarge as
    // soon as its header is read, before the rest of the file is.
    std::optional<int> maxSide;
    // A file of more bytes is refused without being read.
    std::uint64_t maxFileBytes = MaxDecodedFileBytes;
    // A picture over these is refused with PictureTooLarge in the same way.
    DecoderCaps caps;
};

// The programs that load pictures, each within bounds of its own.
enum class Program { Window, Renderer, Page };

// Each program's bounds, by Program.
inline constexpr std::array<LoadBounds, 3> ProgramLoadBounds = {{
    // The window shows any picture the readers take within WindowCaps (the
    // top-left corner of a large one), and tells why it may not run.
    {std::nullopt, MaxDecodedFileBytes, WindowCaps},
    // The renderer refuses a picture too large to run from its header; and
    // a file of more bytes than any picture that may run needs, to keep the
    // renderer small whatever it is given.
    {MaxImageSide, std::uint64_t{8} << 20, {}},
    // The page loads a picture to show it up to 2048 pixels a side, from a
    // file of up to 16 MiB.
    {2048, std::uint64_t{16} << 20, {}},
}};

constexpr const LoadBounds& LoadBoundsOf(Program program)
{
    return ProgramLoadBounds[static_cast<std::size_t>(program)];
}

// "it is 200x100 pixels, larger than 192x192": the words for a picture wider
// or taller than `maxSide`.
std::string LargerThan(std::int64_t width, std::int64_t height, std::int64_t maxSide);

// A picture whose header gives a size over LoadBounds::maxSide or the
// decoder caps.
class PictureTooLarge : public Exception {
public:
    PictureTooLarge(const std::string& message, int width, int height)
        : Exception(message),
          width_(width),
          height_(height)
    {
    }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_;
    int height_;
};

// Reads a BMP or a PNG picture, told apart by their signatures, into
// `bitmap`. The file is opened once and must be a regular file; its first
// bytes are checked before the rest is read. A PNG becomes a 24-bit picture;
// its fully transparent pixels all get one key colour that no other pixel
// has. Throws Exception naming the file and the fault (running out of memory
// included); `bitmap` is unchanged then.
PictureInfo LoadPictureFile(Bitmap& bitmap, const std::string& path, const LoadBounds& bounds = {});

// The same for a whole file held in memory; `name` stands for it in messages.
// A picture over `caps` is refused with PictureTooLarge from its header.
PictureInfo DecodePicture(Bitmap& bitmap, std::vector<std::uint8_t> bytes, const std::string& name,
                          const DecoderCaps& caps = {});

// Load's one read of a file into the working picture, and a copy of it into
// the untouched one. Neither bitmap changes unless both are complete.
PictureInfo LoadPicturePair(Bitmap& work, Bitmap& pristine, const std::string& path, const LoadBounds& bounds = {});

// Chooses the key colour of a picture from the colours of its pixels, seen
// one at a time: the colour its fully transparent pixels carry when they all
// carry one and no other pixel has it; else the first colour, magenta
// (0xFF00FF) first and then 0x000000 upward, that no visible pixel has.
class TransparentKey {
public:
    TransparentKey();
    void Visible(TColor color) { used_[(color & 0xFFFFFF) >> 6] |= std::uint64_t{1} << (color & 63); }
    void Hidden(TColor color);
    bool AnyHidden() const { return carried_.has_value(); }
    TColor Choose() const;

private:
    bool Used(TColor color) const { return (used_[color >> 6] >> (color & 63) & 1) != 0; }

    std::vector<std::uint64_t> used_;  // one bit per colour
    std::optional<TColor> carried_;    // the colour of the first hidden pixel
    bool oneCarried_ = true;           // every hidden pixel carries it
};

// The same for whole lists: the key for a picture whose fully transparent
// pixels carry the colours `hidden` and whose other pixels use `visible`.
TColor ChooseTransparentKey(const std::vector<TColor>& hidden, const std::vector<TColor>& visible);
