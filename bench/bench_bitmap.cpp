// The BMP codec on a picture of the largest size a run takes, 192 x 192:
// decoding from memory, encoding to memory and saving to a file, in the
// common formats; drawing into a palettised bitmap; and the file writer
// beside the floor of writing a file.
#include "platform/AtomicFile.h"
#include "platform/Bitmap.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <stdio.h>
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

void Paint(Bitmap& bitmap, int bits)
{
    bitmap.Create(kSide, kSide, FormatOf(bits));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            bitmap.Canvas().Pixels(
                x, y,
                RGBColor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x ^ y)));
}

void BM_LoadFromMemory(benchmark::State& state)
{
    Bitmap source;
    Paint(source, static_cast<int>(state.range(0)));
    const std::vector<std::uint8_t> bytes = source.SaveToMemory();
    Bitmap bitmap;
    for (auto _ : state) {
        bitmap.LoadFromMemory(bytes.data(), bytes.size(), "bench.bmp");
        benchmark::DoNotOptimize(bitmap.Pixels().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadFromMemory)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_SaveToMemory(benchmark::State& state)
{
    Bitmap bitmap;
    Paint(bitmap, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes = bitmap.SaveToMemory();
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_SaveToMemory)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

// The whole atomic save: encoding, temporary file, write, rename.
void BM_SaveToFile(benchmark::State& state)
{
    Bitmap bitmap;
    Paint(bitmap, static_cast<int>(state.range(0)));
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ponyaran-bench-" + std::to_string(::getpid()) + ".bmp")).string();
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
    Bitmap bitmap;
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

// The floor of writing a file safely: a named temporary file in the folder,
// written whole, closed and renamed over the name; no checks, no sync.
void FloorWrite(const std::string& folder, const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const std::string temp = folder + "/.floor.tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::close(fd) != 0 ||
        ::rename(temp.c_str(), path.c_str()) != 0)
        throw std::runtime_error(path + ": the floor's write failed");
}

// One 24-bit frame's bytes written under one of 64 names, by
// WriteFileAtomically (Arg 0) or by the floor (Arg 1). BM_WriteFreshFrames
// empties the folder every 64 writes (outside the timing), so every name is
// new, as in a first run; BM_ReplaceFrames writes over the files of the
// previous round, as a run again into the same folder does.
template <bool fresh>
void WriteFrames(benchmark::State& state)
{
    Bitmap bitmap;
    Paint(bitmap, 24);
    const std::vector<std::uint8_t> bytes = bitmap.SaveToMemory();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ponyaran-bench-frames-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    paths.reserve(64);
    for (int i = 0; i < 64; ++i)
        paths.push_back((folder / ("f_" + std::to_string(i) + ".bmp")).string());
    const bool floor = state.range(0) == 1;
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == paths.size()) {
            next = 0;
            if (fresh) {
                state.PauseTiming();
                for (const std::string& path : paths)
                    std::filesystem::remove(path);
                state.ResumeTiming();
            }
        }
        if (floor)
            FloorWrite(folder.string(), paths[next], bytes);
        else
            WriteFileAtomically(paths[next], bytes);
        ++next;
    }
    std::filesystem::remove_all(folder);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
void BM_WriteFreshFrames(benchmark::State& state)
{
    WriteFrames<true>(state);
}
void BM_ReplaceFrames(benchmark::State& state)
{
    WriteFrames<false>(state);
}
BENCHMARK(BM_WriteFreshFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
