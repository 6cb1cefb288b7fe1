#include "particles/Engine.h"
#include "outputs/FrameOutputs.h"
#include "outputs/GifFile.h"
#include "outputs/PngFile.h"
#include "outputs/SpriteSheet.h"
#include "runloop/RunLoop.h"
#include "particles/Particle.h"
#include "tests/tools/PillowDecode.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Decodes `bytes` with Pillow and returns its frames.
std::vector<RgbaImage> DecodeWithPillow(const std::vector<std::uint8_t>& bytes, std::string* header = nullptr)
{
    char path[] = "/tmp/ponyaran-peer-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    std::FILE* f = fdopen(fd, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    PillowPicture picture = DecodeFileWithPillow(path);
    std::remove(path);
    if (header)
        *header = picture.header;
    return std::move(picture.frames);
}

RgbaImage Solid(int w, int h, Rgba fill)
{
    RgbaImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<std::size_t>(w * h), fill);
    return img;
}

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
        Particle& p = *AllocParticle(engine);
        p.x = x << 16;
        p.y = y << 16;
        p.life = L << 16;
        p.baseColor = base;
        p.drawKind = 1;
        auto fade = [&](int shift) {
            const int bgK = static_cast<int>((engine.bgColor >> shift) & 0xFF);
            const int baseK = static_cast<int>((base >> shift) & 0xFF);
            return static_cast<TColor>(bgK - (bgK - baseK) * L / 8) << shift;
        };
        p.color = fade(0) | fade(8) | fade(16);
    }

    void DrawBmpFrame()
    {
        engine.workBitmap.Canvas().Brush.Color = engine.bgColor;
        engine.workBitmap.Canvas().FillRect({0, 0, engine.imageWidth, engine.imageHeight});
        DrawParticles(engine);
    }
};

TEST_F(TransparentFrames, png_frame_over_the_background_matches_the_bmp_frame_within_two)
{
    for (TColor bg : {0x000000u, 0xFFFFFFu, 0x3080C0u}) {
        ClearParticles(engine);
        engine.bgColor = bg;
        const TColor bases[] = {0xFFFFFF, 0x000000, 0x1E90FF, 0x7F7F01, 0x00C8FF};
        int i = 0;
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
                auto over = [&](std::uint8_t c, TColor back) {
                    return (c * p.a + static_cast<int>(back & 0xFF) * (255 - p.a) + 127) / 255;
                };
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
    EXPECT_EQ(png.at(2, 3), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(png.at(0, 0), (Rgba{0, 0, 0, 0}));
}

// The window and the renderer write through FrameOutputs: the PNG series is
// numbered in decimal beside the hexadecimal BMP series, in both orders.
TEST_F(TransparentFrames, frame_outputs_number_the_png_series_in_decimal_and_list_every_file)
{
    char folder[] = "/tmp/ponyaran-outputs-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base = std::string(folder) + "/face";
    for (const FrameOrder order : {FrameOrder::Ascending, FrameOrder::Descending}) {
        SheetSettings sheet;
        sheet.tag = "burst";
        FrameOutputs outputs(OutputSet{true, true, false, true}, base, order, sheet);
        std::vector<WrittenFile> expected;
        Place(1, 1, 0x0000FF, 8);
        for (int f = 0; f < 12; ++f) {
            DrawBmpFrame();
            outputs.WriteFrame(engine, FrameFileName(base, f, order));
            expected.push_back({"bmp", FrameFileName(base, f, order)});
            expected.push_back({"png", PngFrameFileName(base, f, order)});
        }
        outputs.Finish();
        expected.push_back({"sheet", base + "_sheet.png"});
        expected.push_back({"sheet", base + "_sheet.json"});
        EXPECT_EQ(outputs.Written(), expected);
        for (const WrittenFile& file : expected)
            EXPECT_TRUE(std::ifstream(file.path).good()) << file.path;
        const bool up = order == FrameOrder::Ascending;
        EXPECT_EQ(expected[20].path, base + (up ? "_00A.bmp" : "_0F6.bmp"));
        EXPECT_EQ(expected[21].path, base + (up ? "_010.png" : "_246.png"));
        std::ifstream json(base + "_sheet.json");
        EXPECT_EQ(nlohmann::json::parse(json)["meta"]["frameTags"][0]["name"], "burst");
    }
    std::filesystem::remove_all(folder);
}

TEST_F(TransparentFrames, png_encoding_reads_back_the_same_in_pillow)
{
    engine.bgColor = 0;
    Place(1, 1, 0x10E0A0, 3);
    Place(7, 7, 0xFFFFFF, 7);
    const RgbaImage frame = RenderTransparentFrame(engine);
    const auto decoded = DecodeWithPillow(EncodePng(frame));
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].pixels, frame.pixels);
}

std::vector<RgbaImage> FramesWithColours(int frames, int coloursPerFrame, int firstColour)
{
    std::vector<RgbaImage> out;
    int colour = firstColour;
    for (int f = 0; f < frames; ++f) {
        RgbaImage img = Solid(20, 20, Rgba{});
        for (int k = 0; k < coloursPerFrame; ++k, ++colour)
            img.pixels[static_cast<std::size_t>(k)] = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                                       static_cast<std::uint8_t>(k * 7), 255};
        out.push_back(std::move(img));
    }
    return out;
}

struct GifCase {
    const char* what;
    int frames;
    int coloursPerFrame;
};

class AnimatedGif : public ::testing::TestWithParam<GifCase> {};

TEST_P(AnimatedGif, keeps_exact_colours_and_transparency_when_they_fit)
{
    const auto frames = FramesWithColours(GetParam().frames, GetParam().coloursPerFrame, 3);
    std::string header;
    const auto decoded = DecodeWithPillow(EncodeAnimatedGif(frames, 10), &header);
    EXPECT_EQ(header, "duration 100 loop 0");
    ASSERT_EQ(decoded.size(), frames.size());
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (std::size_t i = 0; i < frames[f].pixels.size(); ++i) {
            const Rgba want = frames[f].pixels[i];
            const Rgba got = decoded[f].pixels[i];
            if (want.a == 0)
                ASSERT_EQ(got.a, 0) << "frame " << f << " pixel " << i;
            else
                ASSERT_EQ(got, want) << "frame " << f << " pixel " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(Palettes, AnimatedGif,
                         ::testing::Values(GifCase{"one global palette", 4, 60},
                                           GifCase{"a local palette per frame", 3, 200}));

TEST(AnimatedGifQuantised, reduces_only_a_frame_with_too_many_colours)
{
    RgbaImage rich = Solid(20, 20, Rgba{});
    for (std::size_t i = 0; i < 399; ++i)
        rich.pixels[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2), static_cast<std::uint8_t>(255 - i / 3), 255};
    const auto decoded = DecodeWithPillow(EncodeAnimatedGif({rich}, 10));
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].pixels[399].a, 0);
    for (std::size_t i = 0; i < 399; ++i) {
        ASSERT_EQ(decoded[0].pixels[i].a, 255);
        EXPECT_NEAR(decoded[0].pixels[i].r, rich.pixels[i].r, 24) << i;
        EXPECT_NEAR(decoded[0].pixels[i].b, rich.pixels[i].b, 24) << i;
    }
}

TEST(SpriteSheet, rectangles_of_the_json_cut_out_each_frame)
{
    std::vector<RgbaImage> frames;
    for (int f = 0; f < 21; ++f) {
        frames.push_back(Solid(3, 2, Rgba{static_cast<std::uint8_t>(f), 1, 2, 255}));
        frames.back().at(f % 3, f % 2) = Rgba{};
    }
    const RgbaImage sheet = ComposeSheet(frames);
    EXPECT_EQ(sheet.width, 48);
    EXPECT_EQ(sheet.height, 4);
    const auto decoded = DecodeWithPillow(EncodePng(sheet));
    ASSERT_EQ(decoded.size(), 1u);
    const RgbaImage& read = decoded[0];

    const auto json = nlohmann::json::parse(SheetJson(SheetSettings{}, 21, 3, 2, "face_sheet.png", 100));
    EXPECT_EQ(json["meta"]["image"], "face_sheet.png");
    EXPECT_EQ(json["meta"]["format"], "RGBA8888");
    EXPECT_EQ(json["meta"]["size"]["w"], read.width);
    EXPECT_EQ(json["meta"]["size"]["h"], read.height);
    ASSERT_EQ(json["frames"].size(), frames.size());
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const auto& entry = json["frames"][std::to_string(f)];
        EXPECT_EQ(entry["duration"], 100);
        const int x = entry["frame"]["x"], y = entry["frame"]["y"], w = entry["frame"]["w"], h = entry["frame"]["h"];
        ASSERT_LE(x + w, read.width);
        ASSERT_LE(y + h, read.height);
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx)
                ASSERT_EQ(read.at(x + xx, y + yy), frames[f].at(xx, yy)) << "frame " << f;
    }
}

} // namespace
