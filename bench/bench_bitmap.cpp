// The BMP codec on a picture of the largest size a run takes, 192 x 192:
// decoding from memory, encoding to memory and saving to a file, in the
// common formats; and drawing into a palettised bitmap.
#include "platform/Bitmap.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

constexpr int kSide = 192;

PixelFormat FormatOf(int bits)
{
    PixelFormat format;
    format.bitCount = bits;
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i)
            format.palette.push_back(RGBColor(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                              static_cast<std::uint8_t>(i * 7)));
    return format;
}

void Paint(TBitmap& bitmap, int bits)
{
    bitmap.Create(kSide, kSide, FormatOf(bits));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            bitmap.Canvas().Pixels(x, y, RGBColor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                                  static_cast<std::uint8_t>(x ^ y)));
}

void BM_LoadFromMemory(benchmark::State& state)
{
    TBitmap source;
    Paint(source, static_cast<int>(state.range(0)));
    const std::vector<std::uint8_t> bytes = source.SaveToMemory();
    TBitmap bitmap;
    for (auto _ : state) {
        bitmap.LoadFromMemory(bytes.data(), bytes.size(), "bench.bmp");
        benchmark::DoNotOptimize(bitmap.Pixels().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadFromMemory)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_SaveToMemory(benchmark::State& state)
{
    TBitmap bitmap;
    Paint(bitmap, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes = bitmap.SaveToMemory();
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_SaveToMemory)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

// The whole atomic save: temporary file, write, flush to disk, rename.
void BM_SaveToFile(benchmark::State& state)
{
    TBitmap bitmap;
    Paint(bitmap, static_cast<int>(state.range(0)));
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("ponyaran-bench-" + std::to_string(::getpid()) + ".bmp"))
                                 .string();
    for (auto _ : state)
        bitmap.SaveToFile(path);
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveToFile)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

// The most one frame draws: 4096 pixel writes into an 8-bit bitmap. The
// argument is how many distinct colours a frame uses (4096: every write
// searches the colour table; fewer: the remembered answers serve repeats).
void BM_PalettisedPixelWrites(benchmark::State& state)
{
    const auto colours = static_cast<unsigned>(state.range(0));
    TBitmap bitmap;
    bitmap.Create(kSide, kSide, FormatOf(8));
    unsigned frame = 0;
    for (auto _ : state) {
        for (unsigned i = 0; i < 4096; ++i) {
            const unsigned shade = (i % colours) + frame * colours;  // new colours every frame
            bitmap.Canvas().Pixels(static_cast<int>(i % kSide), static_cast<int>(i / kSide),
                                   RGBColor(static_cast<std::uint8_t>(shade), static_cast<std::uint8_t>(shade >> 8),
                                            static_cast<std::uint8_t>(shade >> 16)));
        }
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_PalettisedPixelWrites)->Arg(64)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
