// libFuzzer target for the picture loader's in-memory part, the PNG reader
// above all: any bytes either load or throw Exception. A picture that loads
// has the size its header gives, holds only colour values, and its
// transparent pixels carry a key colour that no other pixel has.
#include "FuzzCaps.h"
#include "image/PictureFile.h"
#include "image/PngReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Mutations rarely keep a chunk's CRC right; every complete chunk gets the
// right one, so that the fuzzer reaches what lies behind the check.
void MendCrcs(std::vector<std::uint8_t>& bytes)
{
    std::size_t at = 8;
    while (bytes.size() - at >= 12) {
        const std::uint32_t length = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                                     (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
        if (length > bytes.size() - at - 12)
            break;
        const uLong crc = crc32(0, bytes.data() + at + 4, static_cast<uInt>(length + 4));
        std::uint8_t* out = bytes.data() + at + 8 + length;
        out[0] = static_cast<std::uint8_t>(crc >> 24);
        out[1] = static_cast<std::uint8_t>(crc >> 16);
        out[2] = static_cast<std::uint8_t>(crc >> 8);
        out[3] = static_cast<std::uint8_t>(crc);
        at += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    if (LooksLikePng(bytes.data(), bytes.size()))
        MendCrcs(bytes);
    PictureHeader header;
    bool headerRead = true;
    try {
        header = ReadPictureHeader(bytes.data(), std::min(bytes.size(), PictureHeadBytes), "fuzz");
    } catch (const Exception&) {
        headerRead = false;
    }

    Bitmap bitmap;
    PictureInfo info;
    try {
        info = DecodePicture(bitmap, bytes, "fuzz", FuzzCaps);
    } catch (const Exception&) {
        return 0;
    }
    // What loads has a header that the header alone reads the same, and
    // keeps within the caps.
    if (!headerRead || header.width != bitmap.Width() || header.height != bitmap.Height() ||
        header.isPng != info.isPng || !FuzzCaps.Refusal(header.width, header.height).empty())
        __builtin_trap();
    const std::vector<TColor>& pixels = bitmap.Pixels();
    if (pixels.size() != static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height()))
        __builtin_trap();
    if (info.isPng) {
        if (std::any_of(pixels.begin(), pixels.end(), [](TColor c) { return (c >> 24) != 0; }))
            __builtin_trap();
        if (info.transparentKey && std::find(pixels.begin(), pixels.end(), *info.transparentKey) == pixels.end())
            __builtin_trap();
    }
    return 0;
}
