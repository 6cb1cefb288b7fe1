/*
 * Checks the transparent outputs: frames rendered from particles, the PNG, GIF and WebP encoders,
 * and the sprite sheet with its JSON. Most tests build small pictures, encode them in memory, pass
 * the bytes to a separate decoder, some through a temporary file, and compare the pixels with the
 * source or with a rule written out here. GIF and WebP join a repeated frame to the one before, so
 * the repeat is restored before frames are compared by index. Helpers such as Solid, FadingFrames
 * and Durations are shared, so a change to their numbers shifts what several tests cover.
 */
#include "image/PngReader.h"
#include "outputs/FrameOutputs.h"
#include "outputs/GifFile.h"
#include "outputs/PngFile.h"
#include "outputs/SpriteSheet.h"
#include "outputs/WebpFile.h"
#include "particles/Engine.h"
#include "particles/Particle.h"
#include "platform/Exception.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/PeerDecoders.h"
#include "tests/tools/PillowDecode.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Decodes `bytes` with Pillow and returns its frames.
std::vector<RgbaImage> DecodeWithPillow(const std::vector<std::uint8_t>& bytes, std::string* header = nullptr)
{
    // mkstemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/ponyaran-peer-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    // The stream takes over the descriptor, so the fclose below closes both. It also flushes the
    // bytes, which must happen before the decoder opens the path.
    std::FILE* f = fdopen(fd, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    PillowPicture picture = DecodeFileWithPillow(path);
    std::remove(path);
    if (header)
        *header = picture.header;
    // A member of a local is not moved on return by itself; without std::move the frames would be
    // copied.
    return std::move(picture.frames);
}

RgbaImage Solid(int w, int h, Rgba fill)
{
    RgbaImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill);
    return img;
}

// Each test gets a new 8 by 8 engine. The work bitmap must have the same size as the image, as the
// BMP frame is drawn into it and then compared pixel by pixel with the transparent one.
class TransparentFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.imageWidth = 8;
        engine.imageHeight = 8;
        engine.workBitmap.Create(8, 8);
    }

    Engine engine;

    // A particle at (x, y) whose colour is faded as ageing leaves it at life L.
    void Place(int x, int y, TColor base, int L)
    {
        // Positions and life are fixed-point numbers with 16 fraction bits, hence the shifts. The
        // particle is fully set up here, so a test needs only this one call per pixel.
        Particle& p = *AllocParticle(engine);
        p.x = x << 16;
        p.y = y << 16;
        p.life = L << 16;
        p.baseColor = base;
        p.drawKind = 1;
        // Moves one channel from the background (L = 0) to the base colour (L = 8) in eighths.
        // With background 255, base 0 and L = 2 it gives 255 - 510 / 8 = 255 - 63 = 192, as the
        // division drops the fraction.
        auto fade = [&](int shift) {
            const int bgK = static_cast<int>((engine.bgColor >> shift) & 0xFF);
            const int baseK = static_cast<int>((base >> shift) & 0xFF);
            return static_cast<TColor>(bgK - (bgK - baseK) * L / 8) << shift;
        };
        p.color = fade(0) | fade(8) | fade(16);
    }

    void DrawBmpFrame()
    {
        // The bitmap keeps what was drawn before, so the background must be filled in ahead of the
        // particles.
        engine.workBitmap.Canvas().Brush.Color = engine.bgColor;
        engine.workBitmap.Canvas().FillRect({0, 0, engine.imageWidth, engine.imageHeight});
        DrawParticles(engine);
    }
};

TEST_F(TransparentFrames, png_frame_over_the_background_matches_the_bmp_frame_within_two)
{
    for (TColor bg : {0x000000u, 0xFFFFFFu, 0x3080C0u}) {
        // The engine is reused for the three backgrounds; particles left over would carry colours
        // faded towards the previous one.
        ClearParticles(engine);
        engine.bgColor = bg;
        const TColor bases[] = {0xFFFFFF, 0x000000, 0x1E90FF, 0x7F7F01, 0x00C8FF};
        int i = 0;
        // Seven lives times five colours cover the pixels 0 to 34 in reading order, so the last 29
        // pixels show bare background.
        for (int L = 2; L <= 8; ++L)
            for (TColor base : bases) {
                Place(i % 8, i / 8, base, L);
                ++i;
            }
        Place(0, 0, 0x123456, 5);  // a later slot on a shared pixel wins in both
        DrawBmpFrame();
        const RgbaImage png = RenderTransparentFrame(engine);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const Rgba p = png.at(x, y);
                const TColor want = engine.workBitmap.Canvas().Pixels(x, y);
                // Puts the PNG pixel over one background channel; adding 127 rounds to the nearest
                // value. Colour 255 at opacity 128 over 0 gives (32640 + 127) / 255 = 128. The
                // mask drops the higher channels that remain after the caller's shift.
                auto over = [&](std::uint8_t c, TColor back) {
                    return (c * p.a + static_cast<int>(back & 0xFF) * (255 - p.a) + 127) / 255;
                };
                // Colour and opacity are whole bytes, and the faded colour was itself cut to a
                // whole number, so the two ways may differ slightly.
                EXPECT_NEAR(over(p.r, bg), RedOf(want), 2) << x << "," << y << " bg " << bg;
                EXPECT_NEAR(over(p.g, bg >> 8), GreenOf(want), 2) << x << "," << y << " bg " << bg;
                EXPECT_NEAR(over(p.b, bg >> 16), BlueOf(want), 2) << x << "," << y << " bg " << bg;
            }
    }
}

TEST_F(TransparentFrames, waiting_particle_is_opaque_and_background_transparent)
{
    engine.bgColor = 0xFFFFFF;
    Place(2, 3, 0x0000FF, 8);
    const RgbaImage png = RenderTransparentFrame(engine);
    // TColor has red in its lowest byte, so 0x0000FF is pure red. At life 8 nothing has faded,
    // hence full opacity, while the untouched pixel is all zeros although the background is white.
    EXPECT_EQ(png.at(2, 3), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(png.at(0, 0), (Rgba{0, 0, 0, 0}));
}

// The window and the renderer write through FrameOutputs: the PNG series is
// numbered in decimal beside the hexadecimal BMP series, in both orders.
TEST_F(TransparentFrames, frame_outputs_number_the_png_series_in_decimal_and_list_every_file)
{
    const TempFolder folder{"ponyaran-outputs"};
    const std::string base = (folder.Path() / "face").string();
    for (const FrameOrder order : {FrameOrder::Ascending, FrameOrder::Descending}) {
        SheetSettings sheet;
        sheet.tag = "burst";
        FrameOutputs outputs(OutputSet{OutputKind::Bmp, OutputKind::Png, OutputKind::Sheet}, base, AnimationOptions{},
                             order, sheet);
        // The list is compared in order: BMP before PNG for each frame, and the sheet's two files
        // last, since they come with Finish.
        std::vector<WrittenFile> expected;
        Place(1, 1, 0x0000FF, 8);
        for (int f = 0; f < 12; ++f) {
            // The frame must be in the work bitmap before WriteFrame is called, as the BMP shows
            // the drawn bitmap and not the particles.
            DrawBmpFrame();
            outputs.WriteFrame(engine);
            expected.push_back({"bmp", FrameFileName(base, f, order)});
            expected.push_back({"png", PngFrameFileName(base, f, order)});
        }
        // Must come before the list and the sheet's files are read; the sheet needs the whole run.
        outputs.Finish();
        expected.push_back({"sheet", base + "_sheet.png"});
        expected.push_back({"sheet", base + "_sheet.json"});
        EXPECT_EQ(outputs.Written(), expected);
        for (const WrittenFile& file : expected)
            EXPECT_TRUE(std::ifstream(file.path).good()) << file.path;
        const bool up = order == FrameOrder::Ascending;
        // Two files per frame put frame 10 at the indices 20 and 21. Ascending it is number 10, or
        // 00A; descending it is 256 - 10 = 246, or 0F6.
        EXPECT_EQ(expected[20].path, base + (up ? "_00A.bmp" : "_0F6.bmp"));
        EXPECT_EQ(expected[21].path, base + (up ? "_010.png" : "_246.png"));
        std::ifstream json(base + "_sheet.json");
        EXPECT_EQ(nlohmann::json::parse(json)["meta"]["frameTags"][0]["name"], "burst");
    }
}

TEST_F(TransparentFrames, png_encoding_reads_back_the_same_in_pillow)
{
    engine.bgColor = 0;
    Place(1, 1, 0x10E0A0, 3);
    Place(7, 7, 0xFFFFFF, 7);
    const RgbaImage frame = RenderTransparentFrame(engine);
    const auto decoded = DecodeWithPillow(EncodePng(frame));
    ASSERT_EQ(decoded.size(), 1u);
    // Compares whole pixels, so the colour and opacity of faded pixels must come back without any
    // loss.
    EXPECT_EQ(decoded[0].pixels, frame.pixels);
}

// Works for each case type that has a `name`. The names become part of the test names, so they
// must be unique within a table and made of letters, digits and underscores.
template <class Case>
std::string NameOf(const ::testing::TestParamInfo<Case>& c)
{
    return c.param.name;
}

// `values` decides the expected form; the other two numbers are compared with bytes in the PNG
// header.
struct PngFormCase {
    const char* name;
    int values;  // different pixel values, several opacities among them
    int bitDepth;
    int colourType;  // 3 palette, 6 RGBA
};

class PngForm : public ::testing::TestWithParam<PngFormCase> {};

// A picture of exactly `values` pixel values, transparent and half-opaque
// ones among them, in runs and scattered.
RgbaImage PictureOfValues(int values)
{
    RgbaImage img = Solid(37, 23, Rgba{});
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
        // The 851 pixels step through the values by 7, with a shift of one per row, so neighbours
        // differ and the rows do not line up.
        const int v = static_cast<int>((i * 7 + i / 37) % static_cast<std::size_t>(values));
        // Value 0 is the empty pixel. Value 4 becomes (52, 1, 196) with opacity 0, so a
        // transparent pixel that has a colour must keep its own palette entry.
        img.pixels[i] = v == 0 ? Rgba{}
                               : Rgba{static_cast<std::uint8_t>(v * 13), static_cast<std::uint8_t>(v / 3),
                                      static_cast<std::uint8_t>(200 - v % 50),
                                      static_cast<std::uint8_t>(v % 3 == 0 ? 255 : 64 * (v % 4))};
    }
    return img;
}

TEST_P(PngForm, is_palettised_when_the_values_fit_and_reads_back_the_same_in_pillow)
{
    const PngFormCase& c = GetParam();
    const RgbaImage picture = PictureOfValues(c.values);
    const std::vector<std::uint8_t> png = EncodePng(picture);
    // The header has a fixed layout: 8 bytes of signature, 4 of length, 4 of type, then width and
    // height in 4 each. That puts the bit depth at byte 24 and the colour type at byte 25, and
    // this check makes both readable.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], c.bitDepth);
    EXPECT_EQ(png[25], c.colourType);
    const auto decoded = DecodeWithPillow(png);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].pixels, picture.pixels);
}

// The cases sit on both sides of the limits: 1, 2, 4 and 8 bits index 2, 4, 16 and 256 entries. So
// 5 values need 4 bits, 17 need 8, and 257 no longer fit a palette.
INSTANTIATE_TEST_SUITE_P(
    Values, PngForm,
    ::testing::Values(PngFormCase{"two_values_one_bit", 2, 1, 3}, PngFormCase{"four_values_two_bits", 4, 2, 3},
                      PngFormCase{"five_values_four_bits", 5, 4, 3}, PngFormCase{"sixteen_values_four_bits", 16, 4, 3},
                      PngFormCase{"seventeen_values_eight_bits", 17, 8, 3}, PngFormCase{"full_palette", 256, 8, 3},
                      PngFormCase{"one_value_too_many_rgba", 257, 8, 6}),
    NameOf<PngFormCase>);

// The sheet and the scaled frames are made row by row: the same file as the
// whole picture gives.
TEST(PngRows, a_scaled_picture_made_by_rows_is_the_whole_scaled_picture)
{
    const RgbaImage picture = PictureOfValues(40);
    // The encoder asks for one finished row at a time. The callback fills row y of the enlarged
    // picture straight from the small one, so the large picture need not exist.
    const std::vector<std::uint8_t> byRows =
        EncodePng(picture.width * 3, picture.height * 3, [&](int y, Rgba* row) { ScaledRow(picture, 3, y, row); });
    EXPECT_EQ(byRows, EncodePng(ScaledUp(picture, 3)));
}

// `values` and `flat` shape the small picture, while size and scale decide how long its rows get
// and how far apart their repeats lie.
struct EnlargedCase {
    const char* name;
    int values;  // as PictureOfValues makes them
    bool flat;   // transparent around a square of colour ramps, else the values all over
    int width;
    int height;
    int scale;
    bool ownStream;  // written by the encoder's own deflate stream: enlarged 8 times or more, or repeats out of reach
};

class PngEnlarged : public ::testing::TestWithParam<EnlargedCase> {};

// Enlarged pictures give their repeated rows once to the encoder, which packs
// them its own way; libpng decodes the file to the enlarged pixels whichever
// way it takes. Where the repeats lie within deflate's reach the file is the
// one the whole enlarged picture gives, up to 8 times; beyond its reach, or
// enlarged more, the encoder writes its own deflate stream (rows longer than
// the window among them).
TEST_P(PngEnlarged, decodes_to_the_picture_enlarged)
{
    const EnlargedCase& c = GetParam();
    // Used as a store of 851 pixels to pick from, whatever size the case's picture has.
    const RgbaImage values = PictureOfValues(c.values);
    RgbaImage picture = Solid(c.width, c.height, Rgba{});
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // The square runs from one quarter to three quarters of each side: for 37 by 23, x
            // from 9 to 26 and y from 5 to 16.
            const bool inSquare = x >= c.width / 4 && x < c.width * 3 / 4 && y >= c.height / 4 && y < c.height * 3 / 4;
            const auto k = static_cast<std::uint8_t>((x / 2 + y / 2) % c.values);
            Rgba& p = picture.at(x, y);
            // Stepping through the store by 11 scatters the values. As 11 shares no factor with
            // 851, a 37 by 23 picture uses each stored pixel exactly once.
            if (!c.flat)
                p = values.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) +
                                   static_cast<std::size_t>(x)) *
                                  11 % values.pixels.size()];
            else if (inSquare)
                p = c.values > 256 ? Rgba{static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 7), 128, 255}
                                   : Rgba{static_cast<std::uint8_t>(k * 13), 60, 200, 255};
        }
    // Serves as the expected result only; the encoder below gets its rows from the small picture,
    // along with the scale that tells it how often each row repeats.
    const RgbaImage enlarged = ScaledUp(picture, c.scale);
    const std::vector<std::uint8_t> png = EncodePng(
        enlarged.width, enlarged.height, [&](int y, Rgba* row) { ScaledRow(picture, c.scale, y, row); }, c.scale);

    const PngPixels decoded = DecodePng(png.data(), png.size(), c.name);
    // The sizes must agree before the loop, which uses one index for both pictures.
    ASSERT_EQ(decoded.width, enlarged.width);
    ASSERT_EQ(decoded.height, enlarged.height);
    for (std::size_t i = 0; i < enlarged.pixels.size(); ++i) {
        const Rgba p = enlarged.pixels[i];
        // The decoder returns a pixel as one 32-bit number with red in the lowest byte and opacity
        // in the highest, so the expected pixel is packed the same way.
        const std::uint32_t value = static_cast<std::uint32_t>(p.r) | static_cast<std::uint32_t>(p.g) << 8 |
                                    static_cast<std::uint32_t>(p.b) << 16 | static_cast<std::uint32_t>(p.a) << 24;
        ASSERT_EQ(decoded.pixels[i], value) << "pixel " << i % static_cast<std::size_t>(enlarged.width) << ","
                                            << i / static_cast<std::size_t>(enlarged.width);
    }
    // From its own stream, the file is another than libpng makes.
    EXPECT_EQ(png == EncodePng(enlarged), !c.ownStream);
}

// Scales 2 to 5 stay below 8 and expect the ordinary file; the rest expect the encoder's own
// stream. In the last case one row is 700 * 12 pixels of 4 bytes, 33600 bytes, which is longer
// than deflate's window of 32768.
INSTANTIATE_TEST_SUITE_P(Pictures, PngEnlarged,
                         ::testing::Values(EnlargedCase{"rgba_x2", 257, false, 37, 23, 2, false},
                                           EnlargedCase{"flat_rgba_x3", 257, true, 37, 23, 3, false},
                                           EnlargedCase{"flat_palette_x4", 17, true, 37, 23, 4, false},
                                           EnlargedCase{"flat_one_bit_x5", 2, true, 37, 16, 5, false},
                                           EnlargedCase{"flat_palette_x8_in_reach", 17, true, 37, 23, 8, true},
                                           EnlargedCase{"scattered_two_bits_x10_in_reach", 4, false, 37, 23, 10, true},
                                           EnlargedCase{"scattered_rgba_x16", 257, false, 37, 23, 16, true},
                                           EnlargedCase{"flat_rgba_x12", 257, true, 96, 96, 12, true},
                                           EnlargedCase{"flat_palette_x40", 17, true, 37, 23, 40, true},
                                           EnlargedCase{"scattered_palette_x40", 17, false, 37, 23, 40, true},
                                           EnlargedCase{"flat_four_bits_x50", 5, true, 40, 16, 50, true},
                                           EnlargedCase{"flat_one_bit_x100", 2, true, 37, 16, 100, true},
                                           EnlargedCase{"rows_past_the_window_rgba_x12", 257, true, 700, 4, 12, true}),
                         NameOf<EnlargedCase>);

// Writes `bytes` to a file of its own for the peer decoders; removes it at the end.
class TempFile {
public:
    // The file is complete and closed once the constructor returns, so a decoder may open the path
    // at once.
    explicit TempFile(const std::vector<std::uint8_t>& bytes)
    {
        char name[] = "/tmp/ponyaran-anim-XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        std::FILE* f = fdopen(fd, "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        path_ = name;
    }
    // The file lasts as long as the object. A temporary such as TempFile(webp).Path() lives to the
    // end of the full expression, which covers a decoder called within it.
    ~TempFile() { std::remove(path_.c_str()); }
    // A copy would remove the same file a second time, perhaps while the other object still needs
    // it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A run in small: particles of a few colours that move, fade through every
// opacity and die, on a transparent background; some frames repeat.
std::vector<RgbaImage> FadingFrames(int w = 12, int h = 10, int count = 9)
{
    // The zero opacities are placeholders; each drawn pixel gets its own below.
    const Rgba colours[] = {{200, 30, 40, 0}, {10, 220, 90, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}, {90, 90, 250, 0}};
    std::vector<RgbaImage> frames;
    for (int f = 0; f < count; ++f) {
        RgbaImage img = Solid(w, h, Rgba{});
        if (f != 4) {  // frame 4 repeats frame 3
            for (int i = 0; i < w * h; ++i) {
                // The result lies between -2 and 10 for nine frames. Taking off f / 3 makes more
                // particles die as the run goes on.
                const int life = (i * 7 + f * 5) % 11 - f / 3;
                if (life <= 0 || (i + f) % 3 == 0)
                    continue;
                Rgba p = colours[i % 5];
                // Life 1 to 10 gives opacities from 23 to 23 * 10 + 3 * 8 = 254, so a drawn pixel
                // is neither fully transparent nor fully opaque.
                p.a = static_cast<std::uint8_t>(std::min(255, 23 * life + (i % 4) * 8));
                // Each particle moves on by one pixel per frame and wraps from the last pixel to
                // the first.
                img.pixels[static_cast<std::size_t>((i + f) % (w * h))] = p;
            }
        } else {
            // Tests rely on this repeat being at index 4, where they expect the encoders to join
            // it to frame 3. A run of four frames or fewer has no repeat.
            img = frames.back();
        }
        frames.push_back(std::move(img));
    }
    return frames;
}

// Holds 0 to 15 once each. The thresholds 16 * b + 8 therefore run from 8 to 248 in equal steps:
// opacity 128 passes those for 0 to 7, half of the pixels, 255 passes all and 8 passes none.
constexpr int Bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// What a GIF pixel must be: the picture colour, opaque, or transparent.
Rgba GifRule(const Rgba& p, int x, int y, const AnimationOptions& o)
{
    switch (o.gifAlpha) {
    case GifAlpha::Dither:
        return p.a > 16 * Bayer[y % 4][x % 4] + 8 ? Rgba{p.r, p.g, p.b, 255} : Rgba{};
    case GifAlpha::Threshold:
        return p.a >= 128 ? Rgba{p.r, p.g, p.b, 255} : Rgba{};
    case GifAlpha::Matte: {
        // Rounds to the nearest value. At opacity 0 it is (m * 255 + 127) / 255 = m, so the
        // background becomes exactly the matte.
        const auto over = [&](int c, int m) {
            return static_cast<std::uint8_t>((c * p.a + m * (255 - p.a) + 127) / 255);
        };
        return {over(p.r, o.matte.r), over(p.g, o.matte.g), over(p.b, o.matte.b), 255};
    }
    }
    return {};
}

// The times in milliseconds for which each source frame should show; only the last one gets the
// extra hold. It needs at least one frame, because back() on an empty vector is undefined.
std::vector<int> Durations(const AnimationOptions& o, std::size_t frames)
{
    std::vector<int> d(frames, o.delayMs);
    d.back() += o.holdLastMs;
    return d;
}

// Transparent pixels compare equal whatever colour they hide.
bool SameShown(const Rgba& a, const Rgba& b)
{
    // Used where an encoder may change the colour under a transparent pixel: (0, 0, 0, 0) and (9,
    // 9, 9, 0) count as the same, while any visible pixel must match exactly.
    return a.a == 0 ? b.a == 0 : a == b;
}

// The choice also decides how a joined frame is restored: by hand for Pillow, by the frame times
// for the libraries.
enum class Peer { Pillow, Libraries };

struct AlphaCase {
    const char* name;
    GifAlpha alpha;
    Peer peer;
};

class GifAlphaRule : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(GifAlphaRule, every_shown_frame_follows_the_rule_in_a_peer_decoder)
{
    AnimationOptions o;
    o.gifAlpha = GetParam().alpha;
    // Set in each case, though only the matte rule reads it.
    o.matte = Rgba{30, 60, 90, 255};
    // Few enough colours for an exact palette: 5 colours at no more than 40 opacities give at most
    // 200 blends, plus the matte. A run with more would show nearest entries and fail the exact
    // comparison below.
    const std::vector<RgbaImage> frames = FadingFrames();
    const std::vector<std::uint8_t> gif = EncodeAnimatedGif(FrameStore(frames), o);
    // Must stay in scope until the decoding below is done, as its destructor removes the file.
    const TempFile file(gif);
    std::vector<RgbaImage> shown;
    if (GetParam().peer == Peer::Pillow) {
        // Pillow gives each frame's time only for the first; the frames come
        // as stored, a repeated frame joined to the one before.
        shown = DecodeFileWithPillow(file.Path()).frames;
        // Puts a copy of frame 3 back as frame 4, so that the indices match the source again.
        // Inserting an element of the same vector is allowed; the library copes with the move of
        // its storage.
        shown.insert(shown.begin() + 4, shown[3]);
    } else {
        // Takes the frame on show during each source frame's time, so a joined frame is found
        // twice and no copy by hand is needed.
        shown = FramesAtTimes(DecodeGifWithGiflib(file.Path()), Durations(o, frames.size()));
    }
    ASSERT_EQ(shown.size(), frames.size());
    // These counts make sure that both outcomes really occur, so the test cannot pass on pictures
    // that are all of one kind.
    int opaque = 0, transparent = 0;
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (int y = 0; y < frames[f].height; ++y)
            for (int x = 0; x < frames[f].width; ++x) {
                const Rgba want = GifRule(frames[f].at(x, y), x, y, o);
                ASSERT_EQ(shown[f].at(x, y), want) << "frame " << f << " at " << x << "," << y;
                (want.a == 0 ? transparent : opaque)++;
            }
    // Under the matte rule each pixel is opaque, so none can be transparent there.
    if (o.gifAlpha != GifAlpha::Matte) {
        EXPECT_GT(transparent, 0);
    }
    EXPECT_GT(opaque, 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, GifAlphaRule,
                         ::testing::Values(AlphaCase{"dither_in_pillow", GifAlpha::Dither, Peer::Pillow},
                                           AlphaCase{"dither_in_giflib", GifAlpha::Dither, Peer::Libraries},
                                           AlphaCase{"threshold_in_pillow", GifAlpha::Threshold, Peer::Pillow},
                                           AlphaCase{"threshold_in_giflib", GifAlpha::Threshold, Peer::Libraries},
                                           AlphaCase{"matte_in_pillow", GifAlpha::Matte, Peer::Pillow},
                                           AlphaCase{"matte_in_giflib", GifAlpha::Matte, Peer::Libraries}),
                         NameOf<AlphaCase>);

// The options keep their default rule, which this test needs to be the dither: a threshold would
// show none of the pixels at opacity 32.
TEST(GifDither, a_patch_of_one_opacity_shows_that_share_of_its_pixels)
{
    for (int alpha : {32, 96, 128, 200}) {
        AnimationOptions o;
        const TempFile file(
            EncodeAnimatedGif(FrameStore({Solid(16, 16, Rgba{9, 8, 7, static_cast<std::uint8_t>(alpha)})}), o));
        const auto shown = DecodeGifWithGiflib(file.Path()).frames;
        ASSERT_EQ(shown.size(), 1u);
        const auto opaque = std::count_if(shown[0].pixels.begin(), shown[0].pixels.end(), [](Rgba p) { return p.a; });
        // The 16 by 16 patch holds the 4 by 4 pattern 16 times. Opacity 96 passes 6 of 16
        // thresholds, exactly 96 / 256. Opacity 200 passes 12, as it only equals the next one, so
        // it shows 0.75 instead of 0.78, within the one step of 1/16 allowed.
        EXPECT_NEAR(static_cast<double>(opaque) / 256.0, alpha / 256.0, 1.0 / 16) << "opacity " << alpha;
    }
}

// 470 colours: each pixel shows the palette's entry nearest its colour
// (every entry shows somewhere, so the shown colours are the palette).
TEST(GifPalette, too_many_colours_each_show_the_nearest_entry)
{
    // Of the 480 pixels the last 10 stay transparent. The 470 colours all differ: red repeats
    // after 256 steps, but green is then higher by 128.
    RgbaImage rich = Solid(24, 20, Rgba{});
    for (std::size_t i = 0; i < 470; ++i)
        rich.pixels[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2),
                          static_cast<std::uint8_t>(255 - i / 3), 255};
    RgbaImage later = rich;
    // The second frame has the same colours in other places. If it were equal to the first, the
    // two would be joined and only one frame would come back.
    std::rotate(later.pixels.begin(), later.pixels.begin() + 7, later.pixels.end());
    const TempFile file(EncodeAnimatedGif(FrameStore({rich, later}), AnimationOptions{}));
    const auto shown = DecodeGifWithGiflib(file.Path()).frames;
    ASSERT_EQ(shown.size(), 2u);
    std::vector<Rgba> entries;
    for (const RgbaImage& frame : shown)
        for (const Rgba& p : frame.pixels)
            if (p.a != 0 && std::find(entries.begin(), entries.end(), p) == entries.end())
                entries.push_back(p);
    // One of the 256 indices is needed for the transparent pixels.
    ASSERT_LE(entries.size(), 255u);
    const auto distance = [](Rgba a, Rgba b) {
        return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
    };
    for (std::size_t f = 0; f < 2; ++f) {
        const RgbaImage& source = f == 0 ? rich : later;
        for (std::size_t i = 0; i < source.pixels.size(); ++i) {
            const Rgba p = source.pixels[i];
            const Rgba g = shown[f].pixels[i];
            ASSERT_EQ(g.a, p.a) << i;
            if (p.a == 0)
                continue;
            // Equal distances pass, so the encoder is free to choose between two entries that are
            // equally near.
            for (const Rgba& e : entries)
                ASSERT_LE(distance(g, p), distance(e, p)) << "frame " << f << " pixel " << i;
            // Being nearest says nothing about a poor palette, so each channel must also stay
            // within 24 of the source.
            EXPECT_NEAR(g.r, p.r, 24) << i;
            EXPECT_NEAR(g.g, p.g, 24) << i;
            EXPECT_NEAR(g.b, p.b, 24) << i;
        }
    }
}

// The matte's opacity is 255 because shown pixels are compared with it as a whole, and a matted
// GIF pixel is opaque.
struct MatteCase {
    const char* name;
    Rgba matte;
};

class GifMatte : public ::testing::TestWithParam<MatteCase> {};

// Hundreds of colours, each also at many opacities over the matte: far
// more than one palette holds, many of them near the matte. The background shows the matte
// exactly, not the palette's nearest entry.
TEST_P(GifMatte, background_is_exactly_the_matte_in_a_run_of_many_colours)
{
    AnimationOptions o;
    o.gifAlpha = GifAlpha::Matte;
    o.matte = GetParam().matte;
    std::vector<RgbaImage> frames;
    // The opacities shift by 11 from frame to frame, so no two frames are equal. The last 200 of
    // the 800 pixels stay transparent and form the background.
    for (int f = 0; f < 4; ++f) {
        RgbaImage frame = Solid(40, 20, Rgba{});
        for (int i = 0; i < 600; ++i)
            frame.pixels[static_cast<std::size_t>(i)] = {
                static_cast<std::uint8_t>(i * 5), static_cast<std::uint8_t>(i / 3),
                static_cast<std::uint8_t>(90 + i % 7 * 20), static_cast<std::uint8_t>((i * 37 + f * 11) % 256)};
        frames.push_back(std::move(frame));
    }
    const TempFile file(EncodeAnimatedGif(FrameStore(frames), o));
    const auto shown = FramesAtTimes(DecodeGifWithGiflib(file.Path()), Durations(o, frames.size()));
    ASSERT_EQ(shown.size(), frames.size());
    int background = 0;
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (std::size_t i = 0; i < frames[f].pixels.size(); ++i)
            if (frames[f].pixels[i].a == 0) {
                ++background;
                ASSERT_EQ(shown[f].pixels[i], o.matte) << "frame " << f << " pixel " << i;
            }
    EXPECT_GT(background, 0);
}

INSTANTIATE_TEST_SUITE_P(Mattes, GifMatte,
                         ::testing::Values(MatteCase{"white", {255, 255, 255, 255}}, MatteCase{"black", {0, 0, 0, 255}},
                                           MatteCase{"light_grey", {240, 240, 240, 255}},
                                           MatteCase{"blue", {48, 128, 192, 255}}),
                         NameOf<MatteCase>);

// `loop` counts all plays, with 0 for endless. The GIF's count leaves out the first play, so 3
// becomes 2, and a single play is expected to have no count at all, hence the optional.
struct TimingCase {
    const char* name;
    int delayMs, holdLastMs, loop;
    std::vector<int> gifDurationsMs;  // GIF keeps hundredths
    std::optional<int> gifLoop;       // the NETSCAPE count: plays after the first
};

class Timing : public ::testing::TestWithParam<TimingCase> {};

TEST_P(Timing, reads_back_from_the_gif_and_the_webp)
{
    const TimingCase& c = GetParam();
    AnimationOptions o;
    o.delayMs = c.delayMs;
    o.holdLastMs = c.holdLastMs;
    o.loop = c.loop;
    std::vector<RgbaImage> frames;
    for (int f = 0; f < 3; ++f) {
        frames.push_back(Solid(4, 3, Rgba{}));
        // The dot moves one pixel per frame. Equal frames would be joined, and there would be
        // fewer than three times to read.
        frames.back().at(f, 1) = Rgba{1, 2, 3, 255};
    }
    const TempFile gif(EncodeAnimatedGif(FrameStore(frames), o));
    const PeerAnimation g = DecodeGifWithGiflib(gif.Path());
    EXPECT_EQ(g.durationsMs, c.gifDurationsMs);
    EXPECT_EQ(g.loop, c.gifLoop);

    // WebP keeps whole milliseconds and the full number of plays, so nothing is rounded or reduced
    // by one here.
    const PeerAnimation w = DecodeWebpWithLibwebp(EncodeAnimatedWebp(FrameStore(frames), o));
    EXPECT_EQ(w.durationsMs, Durations(o, 3));
    EXPECT_EQ(w.loop, c.loop);
}

// 15 ms becomes 20, and so does the last frame's 15 + 4 = 19, while 64 goes down to 60. The hold
// is added before rounding: 40 + 1000 gives 1040.
INSTANTIATE_TEST_SUITE_P(
    Options, Timing,
    ::testing::Values(TimingCase{"defaults_loop_forever", 100, 0, 0, {100, 100, 100}, 0},
                      TimingCase{"held_last_frame_plays_three_times", 40, 1000, 3, {40, 40, 1040}, 2},
                      TimingCase{"gif_rounds_to_hundredths_plays_once", 15, 4, 1, {20, 20, 20}, std::nullopt},
                      TimingCase{"gif_rounds_down", 64, 0, 2, {60, 60, 60}, 1}),
    NameOf<TimingCase>);

TEST(GifFrames, a_frame_like_the_one_before_adds_its_time_to_it)
{
    AnimationOptions o;
    o.delayMs = 50;
    const std::vector<RgbaImage> frames = FadingFrames();
    const TempFile file(EncodeAnimatedGif(FrameStore(frames), o));
    const PeerAnimation g = DecodeGifWithGiflib(file.Path());
    // Nine frames give eight stored ones. The stored frame 3 stands for source frames 3 and 4 and
    // shows for 2 * 50 ms; the stored frame 4 is source frame 5 with its own 50.
    ASSERT_EQ(g.frames.size(), frames.size() - 1);
    EXPECT_EQ(g.durationsMs[3], 100);
    EXPECT_EQ(g.durationsMs[4], 50);
}

TEST(Webp, frames_read_back_equal_the_png_frames_in_pillow_and_libwebp)
{
    AnimationOptions o;
    const std::vector<RgbaImage> frames = FadingFrames();
    const std::vector<std::uint8_t> webp = EncodeAnimatedWebp(FrameStore(frames), o);
    // The repeated frame is recovered from the times, whereas the Pillow result needs it inserted
    // by hand below.
    const std::vector<RgbaImage> byLibwebp = FramesAtTimes(DecodeWebpWithLibwebp(webp), Durations(o, frames.size()));
    PillowPicture pillow = DecodeFileWithPillow(TempFile(webp).Path());
    // A loop count of 0 means that the animation plays without end, the default of the options.
    EXPECT_NE(pillow.header.find("loop 0"), std::string::npos) << pillow.header;
    // Pillow gives the frames as stored: the repeated frame is joined to the one before.
    ASSERT_EQ(pillow.frames.size(), frames.size() - 1);
    pillow.frames.insert(pillow.frames.begin() + 4, pillow.frames[3]);
    ASSERT_EQ(byLibwebp.size(), frames.size());
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (std::size_t i = 0; i < frames[f].pixels.size(); ++i) {
            // Hidden colours are left out of the comparison, since a transparent WebP pixel need
            // not keep the colour under it.
            ASSERT_TRUE(SameShown(frames[f].pixels[i], byLibwebp[f].pixels[i])) << "libwebp frame " << f << " " << i;
            ASSERT_TRUE(SameShown(frames[f].pixels[i], pillow.frames[f].pixels[i])) << "Pillow frame " << f << " " << i;
        }
}

// The order matters: FormName uses the value as an index into its list of names.
enum class Form { Gif, Webp, Png, Sheet };

class ScaleFour : public ::testing::TestWithParam<Form> {};

// The frames of `form` as a peer decoder reads them.
std::vector<RgbaImage> Made(Form form, const std::vector<RgbaImage>& frames, const AnimationOptions& o)
{
    // The GIF and WebP encoders get the scale through the options, while a PNG and a sheet are
    // enlarged before they are encoded. The sheet is composed first, so its layout is the same at
    // each scale. The PNG form uses only the first frame.
    switch (form) {
    case Form::Gif:
        return FramesAtTimes(DecodeGifWithGiflib(TempFile(EncodeAnimatedGif(FrameStore(frames), o)).Path()),
                             Durations(o, frames.size()));
    case Form::Webp:
        return FramesAtTimes(DecodeWebpWithLibwebp(EncodeAnimatedWebp(FrameStore(frames), o)),
                             Durations(o, frames.size()));
    case Form::Png:
        return DecodeWithPillow(EncodePng(ScaledUp(frames[0], o.scale)));
    case Form::Sheet:
        return DecodeWithPillow(EncodePng(ScaledUp(ComposeSheet(frames), o.scale)));
    }
    return {};
}

TEST_P(ScaleFour, each_four_by_four_block_is_one_pixel_of_the_unscaled_output)
{
    AnimationOptions one;
    AnimationOptions four;
    four.scale = 4;
    // The sides of 7 and 5 are no multiples of 4, so blocks and dither pattern do not line up by
    // chance. For the GIF this also requires the dither to be decided once per source pixel: a
    // pattern laid over the enlarged picture would mix shown and transparent pixels within a
    // block.
    const std::vector<RgbaImage> frames = FadingFrames(7, 5);
    const std::vector<RgbaImage> small = Made(GetParam(), frames, one);
    const std::vector<RgbaImage> large = Made(GetParam(), frames, four);
    // Equal counts and a non-empty result are needed first, or the loop could index past the end
    // or check nothing.
    ASSERT_EQ(small.size(), large.size());
    ASSERT_FALSE(small.empty());
    for (std::size_t f = 0; f < small.size(); ++f) {
        ASSERT_EQ(large[f].width, 4 * small[f].width);
        ASSERT_EQ(large[f].height, 4 * small[f].height);
        for (int y = 0; y < large[f].height; ++y)
            for (int x = 0; x < large[f].width; ++x)
                ASSERT_TRUE(SameShown(large[f].at(x, y), small[f].at(x / 4, y / 4)))
                    << "frame " << f << " at " << x << "," << y;
    }
}

std::string FormName(const ::testing::TestParamInfo<Form>& form)
{
    // Must list the names in the same order as the values of Form.
    const char* formNames[] = {"gif", "webp", "png", "sheet"};
    return formNames[static_cast<int>(form.param)];
}

INSTANTIATE_TEST_SUITE_P(Forms, ScaleFour, ::testing::Values(Form::Gif, Form::Webp, Form::Png, Form::Sheet), FormName);

TEST(SpriteSheet, rectangles_of_the_json_cut_out_each_frame)
{
    std::vector<RgbaImage> frames;
    for (int f = 0; f < 21; ++f) {
        frames.push_back(Solid(3, 2, Rgba{static_cast<std::uint8_t>(f), 1, 2, 255}));
        // The red value tells the frames apart, and the moving hole shows whether a cut-out is
        // shifted.
        frames.back().at(f % 3, f % 2) = Rgba{};
    }
    const RgbaImage sheet = ComposeSheet(frames);
    // Near square: four columns of six rows.
    EXPECT_EQ(sheet.width, 12);
    // Six rows of height 2 give 12, as four columns of width 3 do. The grid has 24 cells, so three
    // stay empty after 21 frames.
    EXPECT_EQ(sheet.height, 12);
    const auto decoded = DecodeWithPillow(EncodePng(sheet));
    ASSERT_EQ(decoded.size(), 1u);
    const RgbaImage& read = decoded[0];

    // The last two numbers are the delay and the extra hold of the last frame, so frame 20 lasts
    // 100 + 900 = 1000 and the others 100.
    const auto json = nlohmann::json::parse(SheetJson(SheetSettings{}, 21, 3, 2, "face_sheet.png", 100, 900));
    EXPECT_EQ(json["meta"]["image"], "face_sheet.png");
    EXPECT_EQ(json["meta"]["format"], "RGBA8888");
    EXPECT_EQ(json["meta"]["size"]["w"], read.width);
    EXPECT_EQ(json["meta"]["size"]["h"], read.height);
    ASSERT_EQ(json["frames"].size(), frames.size());
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // Frames are keyed by their number as text, "0" to "20", so the lookup does not depend on
        // the order in the JSON.
        const auto& entry = json["frames"][std::to_string(f)];
        EXPECT_EQ(entry["duration"], f + 1 == 21 ? 1000 : 100);
        const int x = entry["frame"]["x"], y = entry["frame"]["y"], w = entry["frame"]["w"], h = entry["frame"]["h"];
        // The rectangle must lie within the sheet before its pixels are read.
        ASSERT_LE(x + w, read.width);
        ASSERT_LE(y + h, read.height);
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx)
                ASSERT_EQ(read.at(x + xx, y + yy), frames[f].at(xx, yy)) << "frame " << f;
    }
}

// `padding` is the transparent space around the frames, and `extrude` adds a border of one pixel
// that repeats each frame's edge.
struct SheetSpacingCase {
    const char* name;
    int padding;
    bool extrude;
};

class SheetSpacing : public ::testing::TestWithParam<SheetSpacingCase> {};

// Every sheet pixel is a frame's pixel inside its rectangle, the nearest
// edge pixel of that frame in its extruded border, or transparent.
TEST_P(SheetSpacing, frames_lie_in_their_rectangles_with_padding_and_extruded_edges)
{
    SheetSettings settings;
    settings.padding = GetParam().padding;
    settings.extrude = GetParam().extrude;
    std::vector<RgbaImage> frames;
    for (int f = 0; f < 11; ++f) {
        // Each pixel here is opaque, which the overlap check below relies on. The odd pixel moves
        // about, mostly along the edges, so an extruded border copied from the wrong place shows
        // up.
        frames.push_back(Solid(4, 3, Rgba{static_cast<std::uint8_t>(10 * f + 5), 1, 2, 255}));
        frames.back().at(f % 4, f % 3) = Rgba{200, 100, static_cast<std::uint8_t>(f), 255};
    }
    const auto decoded = DecodeWithPillow(EncodePng(ComposeSheet(frames, settings)));
    ASSERT_EQ(decoded.size(), 1u);
    const RgbaImage& sheet = decoded[0];
    // The expected sheet is built from these rectangles, so picture and JSON are checked against
    // each other.
    const auto json = nlohmann::json::parse(SheetJson(settings, 11, 4, 3, "s.png", 100));
    EXPECT_EQ(json["meta"]["size"]["w"], sheet.width);
    EXPECT_EQ(json["meta"]["size"]["h"], sheet.height);
    const int e = settings.extrude ? 1 : 0;
    RgbaImage want = Solid(sheet.width, sheet.height, Rgba{});
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const auto& r = json["frames"][std::to_string(f)]["frame"];
        const int x0 = r["x"], y0 = r["y"];
        // The border belongs to the frame, not to the padding: with padding 3 and extrusion, a
        // rectangle can start at 4 at the earliest.
        ASSERT_GE(x0 - e, settings.padding);
        ASSERT_GE(y0 - e, settings.padding);
        for (int y = -e; y < 3 + e; ++y)
            for (int x = -e; x < 4 + e; ++x) {
                // An empty pixel means that no frame has been written here yet, because the frames
                // themselves have no empty ones.
                ASSERT_EQ(want.at(x0 + x, y0 + y), Rgba{}) << "frames overlap at frame " << f;
                // Clamping picks the nearest edge pixel: x = -1 takes column 0 and x = 4 takes
                // column 3. A corner of the border takes the frame's corner.
                want.at(x0 + x, y0 + y) = frames[f].at(std::clamp(x, 0, 3), std::clamp(y, 0, 2));
            }
    }
    // Looks at the whole sheet, so a stray pixel in the padding or in the unused last cell fails
    // as well.
    for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x)
            ASSERT_EQ(sheet.at(x, y), want.at(x, y)) << x << "," << y;
    // The padding also lies after the last column and row.
    int right = 0, bottom = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // The right end of the frame with its border: 4 pixels of width, and one more if extruded.
        right = std::max(right, json["frames"][std::to_string(f)]["frame"]["x"].get<int>() + 4 + e);
        bottom = std::max(bottom, json["frames"][std::to_string(f)]["frame"]["y"].get<int>() + 3 + e);
    }
    EXPECT_EQ(sheet.width, right + settings.padding);
    EXPECT_EQ(sheet.height, bottom + settings.padding);
}

INSTANTIATE_TEST_SUITE_P(Spacings, SheetSpacing,
                         ::testing::Values(SheetSpacingCase{"tight", 0, false}, SheetSpacingCase{"padded", 2, false},
                                           SheetSpacingCase{"extruded", 0, true},
                                           SheetSpacingCase{"padded_and_extruded", 3, true}),
                         NameOf<SheetSpacingCase>);

// The scale to try and the largest one that fits are separate, so one table covers plans that pass
// and plans that are refused.
struct PlanCase {
    const char* name;
    int frames, width, height, scale, padding;
    int fitsAtMost;  // the largest scale that fits; the plan is refused above it
};

class SheetLimit : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SheetLimit, never_exceeds_the_texture_limit_and_names_the_largest_scale_that_fits)
{
    const PlanCase& c = GetParam();
    SheetSettings settings;
    settings.padding = c.padding;
    // A plan that fits must keep both sides within the limit and have a cell for each frame; the
    // test then ends here.
    if (c.scale <= c.fitsAtMost) {
        const SheetPlan plan = PlanSheet(c.frames, c.width, c.height, c.scale, settings);
        EXPECT_LE(plan.width, MaxSheetSide);
        EXPECT_LE(plan.height, MaxSheetSide);
        EXPECT_GE(plan.columns * plan.rows, c.frames);
        return;
    }
    // FAIL records the failure and returns without throwing, so a plan that is wrongly accepted
    // does not reach the handler.
    try {
        PlanSheet(c.frames, c.width, c.height, c.scale, settings);
        FAIL() << "a sheet over the limit was planned";
    } catch (const Exception& e) {
        const std::string text = e.what();
        // The message must name the right scale, not just refuse. The text around the number keeps
        // 2 from matching inside a longer number.
        EXPECT_NE(text.find("--scale " + std::to_string(c.fitsAtMost) + " is the largest"), std::string::npos) << text;
    }
}

// In a grid of 16 by 16, 256 frames of 192 pixels take 6144 a side at scale 2 and 9216 at scale 3.
// Four frames in two columns also take 6144 at scale 16; a fifth needs a third column, which
// lowers the largest scale to 14, or 3 * 192 * 14 = 8064.
INSTANTIATE_TEST_SUITE_P(Plans, SheetLimit,
                         ::testing::Values(PlanCase{"whole_run_at_scale_1", 256, 192, 192, 1, 0, 2},
                                           PlanCase{"whole_run_at_scale_2", 256, 192, 192, 2, 0, 2},
                                           PlanCase{"whole_run_at_scale_16", 256, 192, 192, 16, 0, 2},
                                           PlanCase{"whole_run_padded_at_scale_3", 256, 192, 192, 3, 4, 2},
                                           PlanCase{"four_frames_at_scale_16", 4, 192, 192, 16, 0, 16},
                                           PlanCase{"five_frames_at_scale_16", 5, 192, 192, 16, 0, 14}),
                         NameOf<PlanCase>);

}  // namespace
