// An independent decoder reads what the writer writes: Python's Pillow and
// ImageMagick's convert, each where it is installed. Decoders bring channels
// of other widths than 8 bits to 8 bits in their own ways, so a narrower
// channel is compared as the bits the file stores, and a wider one may come
// out one step apart (rounding against cutting off).
#include "TestPictures.h"
#include "platform/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs a shell command and returns what it printed, or nothing if it failed.
std::optional<std::string> Output(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, got);
    if (::pclose(pipe.release()) != 0)
        return std::nullopt;
    return out;
}

bool Succeeds(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A decoder: given a BMP file, the RGB bytes of its pixels, top row first.
struct Peer {
    const char* name;
    // The command that prints the pixels of the file, or empty when the tool is absent.
    std::string (*find)();
    std::string (*command)(const std::string& tool, const std::string& file);
    // Formats the tool cannot read at all; named, not silently skipped.
    std::vector<std::string> unreadable;
};

std::string FindPillow()
{
    for (const char* python : {"python3", "/usr/bin/python3"})
        if (Succeeds(std::string(python) + " -c 'import PIL.Image'"))
            return python;
    return {};
}

std::string PillowCommand(const std::string& python, const std::string& file)
{
    return python +
           " -c 'import sys; from PIL import Image; "
           "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert(\"RGB\").tobytes())' '" +
           file + "'";
}

std::string FindConvert()
{
    return Succeeds("convert -version") ? "convert" : "";
}

std::string ConvertCommand(const std::string& convert, const std::string& file)
{
    return convert + " 'bmp:" + file + "' -depth 8 rgb:-";
}

const Peer kPeers[] = {
    // Pillow reads 16-bit pictures only in 5-5-5 and 5-6-5, and no 2-bit ones.
    {"pillow",
     FindPillow,
     PillowCommand,
     {"pal2", "rgb16_231", "rgba16_4444", "rgb32_bgr_order", "rgb32_111110", "rgba32_1010102"}},
    // ImageMagick 6 reads no 2-bit pictures.
    {"imagemagick", FindConvert, ConvertCommand, {"pal2"}},
};

// The width of each colour channel of a format, 8 for palettes and 24 bits.
std::array<unsigned, 3> ChannelWidths(const PixelFormat& format)
{
    if (format.bitCount != 16 && format.bitCount != 32)
        return {8, 8, 8};
    if (format.redMask == 0 && format.greenMask == 0 && format.blueMask == 0)
        return format.bitCount == 16 ? std::array<unsigned, 3>{5, 5, 5} : std::array<unsigned, 3>{8, 8, 8};
    return {static_cast<unsigned>(std::popcount(format.redMask)),
            static_cast<unsigned>(std::popcount(format.greenMask)),
            static_cast<unsigned>(std::popcount(format.blueMask))};
}

struct PeerCase {
    const Peer* peer;
    FormatCase format;
};

class PeerDecoder : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PeerDecoder, reads_the_written_pixels)
{
    const Peer& peer = *GetParam().peer;
    const std::string tool = peer.find();
    if (tool.empty())
        GTEST_SKIP() << peer.name << " is not installed";

    Bitmap bitmap;
    Paint(bitmap, GetParam().format.format, 21, 9);
    const fs::path file = fs::temp_directory_path() / ("ponyaran-peer-" + std::to_string(::getpid()) + "-" + peer.name +
                                                       "-" + GetParam().format.name + ".bmp");
    bitmap.SaveToFile(file.string());
    const std::optional<std::string> rgb = Output(peer.command(tool, file.string()) + " 2>/dev/null");
    fs::remove(file);
    ASSERT_TRUE(rgb.has_value()) << peer.name << " could not read the file";
    ASSERT_EQ(rgb->size(), static_cast<std::size_t>(bitmap.Width() * bitmap.Height() * 3));

    const std::array<unsigned, 3> widths = ChannelWidths(bitmap.Format());
    int mismatches = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TColor ours = bitmap.Canvas().Pixels(x, y);
            const std::uint8_t mine[3] = {RedOf(ours), GreenOf(ours), BlueOf(ours)};
            for (std::size_t c = 0; c < 3; ++c) {
                const auto theirs =
                    static_cast<std::uint8_t>((*rgb)[(static_cast<std::size_t>(y * bitmap.Width() + x)) * 3 + c]);
                const unsigned drop = widths[c] < 8 ? 8 - widths[c] : 0;
                const bool same =
                    widths[c] > 8 ? std::abs(mine[c] - theirs) <= 1 : (mine[c] >> drop) == (theirs >> drop);
                if (!same && mismatches++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": ours " << int{mine[c]}
                                  << ", " << peer.name << " " << int{theirs};
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

std::vector<PeerCase> PeerCases()
{
    std::vector<PeerCase> cases;
    for (const Peer& peer : kPeers)
        for (const FormatCase& format : Formats())
            if (std::find(peer.unreadable.begin(), peer.unreadable.end(), format.name) == peer.unreadable.end())
                cases.push_back({&peer, format});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, PeerDecoder, ::testing::ValuesIn(PeerCases()), [](const auto& param) {
    return std::string(param.param.peer->name) + "_" + param.param.format.name;
});

}  // namespace
