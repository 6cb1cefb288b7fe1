// libFuzzer target for the BMP reader: any bytes either load or throw
// BmpError; a picture that loads must survive a write and a second read
// (up to 4 Mi pixels, so that the run stays within its memory bound: a few
// bytes of RLE data may stand for 256 MiB of pixels).
#include "platform/Bitmap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TBitmap bitmap;
    try {
        bitmap.LoadFromMemory(data, size, "fuzz.bmp");
    } catch (const BmpError&) {
        return 0;
    }
    if (bitmap.Pixels().size() != static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height()))
        __builtin_trap();
    if (bitmap.Pixels().size() > (std::size_t{4} << 20))
        return 0;
    const std::vector<std::uint8_t> bytes = bitmap.SaveToMemory();
    TBitmap again;
    again.LoadFromMemory(bytes.data(), bytes.size(), "again.bmp");
    if (again.Pixels() != bitmap.Pixels() || !(again.Format() == bitmap.Format()))
        __builtin_trap();
    return 0;
}
