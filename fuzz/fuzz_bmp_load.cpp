// libFuzzer target for the BMP reader: any bytes either load or throw
// BmpError; a picture that loads keeps within the fuzzing caps (a few bytes
// of RLE data may claim any size) and must survive a write and a second read.
#include "FuzzCaps.h"
#include "platform/Bitmap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bitmap bitmap;
    try {
        bitmap.LoadFromMemory(data, size, "fuzz.bmp", FuzzCaps);
    } catch (const BmpError&) {
        return 0;
    }
    if (bitmap.Pixels().size() != static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height()))
        __builtin_trap();
    if (bitmap.Pixels().size() > FuzzCaps.maxPixels)
        __builtin_trap();
    const std::vector<std::uint8_t> bytes = bitmap.SaveToMemory();
    Bitmap again;
    again.LoadFromMemory(bytes.data(), bytes.size(), "again.bmp");
    if (again.Pixels() != bitmap.Pixels() || !(again.Format() == bitmap.Format()))
        __builtin_trap();
    return 0;
}
