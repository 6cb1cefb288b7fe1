/*
 * Loads BMP and PNG files into an Engine and checks what lands there: the size, the background
 * colour and two equal bitmaps, the work copy and the pristine one. WriteBmp makes the BMP files
 * on the spot in a TempFolder, while the PNGs are fixtures. The later tests fix what a refused
 * file does to an engine that already holds a picture, and how far each program's bounds reach.
 */
#include "image/LoadPicture.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string Fixture(const std::string& name)
{
    return std::string(PONYARAN_TEST_DATA) + "/png/" + name;
}

// A width x height BMP in white with one blue pixel at (0, 0), written into `folder`.
std::string WriteBmp(const TempFolder& folder, int width, int height)
{
    Bitmap picture;
    picture.Create(width, height);
    picture.Canvas().Brush.Color = clWhite;
    picture.Canvas().FillRect({0, 0, width, height});
    picture.Canvas().Pixels(0, 0, RGBColor(0, 0, 255));
    // The file is named by its width alone, so a second picture of the same width in the same
    // folder replaces the first.
    std::string path = (folder.Path() / (std::to_string(width) + ".bmp")).string();
    picture.SaveToFile(path);
    return path;
}

TEST(LoadPicture, puts_the_picture_its_size_and_its_background_into_the_engine)
{
    TempFolder folder;
    auto engine = std::make_unique<Engine>();
    // A BMP's background is its bottom-right pixel.
    const LoadedPicture bmp = LoadPicture(*engine, WriteBmp(folder, 5, 3), LoadBoundsOf(Program::Window));
    EXPECT_EQ(engine->imageWidth, 5);
    EXPECT_EQ(engine->imageHeight, 3);
    EXPECT_EQ(bmp.background.x, 4);
    EXPECT_EQ(bmp.background.y, 2);
    EXPECT_EQ(engine->bgColor, clWhite);
    EXPECT_EQ(bmp.analysis.count, 1);
    EXPECT_TRUE(bmp.analysis.verdict.runEnabled);
    EXPECT_EQ(engine->pristineBitmap.Pixels(), engine->workBitmap.Pixels());

    // A PNG's is its first fully transparent pixel, which carries the key.
    const LoadedPicture png = LoadPicture(*engine, Fixture("rgba.png"), LoadBoundsOf(Program::Renderer));
    // The engine still held the BMP when this load began, so the size, the colour and both bitmaps
    // had to be replaced. ASSERT rather than EXPECT, as the key is dereferenced below.
    ASSERT_TRUE(png.info.transparentKey);
    EXPECT_EQ(png.background.x, 1);
    EXPECT_EQ(png.background.y, 0);
    EXPECT_EQ(engine->bgColor, *png.info.transparentKey);
    EXPECT_EQ(engine->imageWidth, engine->pristineBitmap.Width());
    EXPECT_EQ(engine->pristineBitmap.Pixels(), engine->workBitmap.Pixels());
}

TEST(LoadPicture, a_file_that_cannot_be_read_leaves_the_engine_as_it_was)
{
    TempFolder folder;
    auto engine = std::make_unique<Engine>();
    LoadPicture(*engine, WriteBmp(folder, 5, 3), LoadBoundsOf(Program::Window));
    const std::vector<TColor> pixels = engine->workBitmap.Pixels();
    // Three ways to fail: data that breaks off, no file at all, and a readable BMP whose 193
    // pixels are over the renderer's side limit. The first load's values must survive each, so the
    // checks repeat inside the loop.
    for (const std::string& bad : {Fixture("truncated.png"), Fixture("missing.png"), WriteBmp(folder, 193, 1)}) {
        EXPECT_THROW(LoadPicture(*engine, bad, LoadBoundsOf(Program::Renderer)), Exception) << bad;
        EXPECT_EQ(engine->imageWidth, 5);
        EXPECT_EQ(engine->imageHeight, 3);
        EXPECT_EQ(engine->bgColor, clWhite);
        EXPECT_EQ(engine->workBitmap.Pixels(), pixels);
        EXPECT_EQ(engine->pristineBitmap.Pixels(), pixels);
    }
}

struct BoundsCase {
    Program program;
    int width;
    bool loads;
};

class ProgramBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(ProgramBounds, each_program_loads_within_its_own_row)
{
    const BoundsCase& c = GetParam();
    TempFolder folder;
    auto engine = std::make_unique<Engine>();
    // One row high, so the width alone decides whether the bounds hold.
    const std::string path = WriteBmp(folder, c.width, 1);
    if (c.loads) {
        LoadPicture(*engine, path, LoadBoundsOf(c.program));
        EXPECT_EQ(engine->imageWidth, c.width);
    } else {
        try {
            LoadPicture(*engine, path, LoadBoundsOf(c.program));
            // Without this line a load that wrongly succeeds would leave the try block unnoticed.
            ADD_FAILURE() << "loaded " << c.width;
        } catch (const PictureTooLarge& e) {
            EXPECT_EQ(e.Width(), c.width);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgramBounds,
                         ::testing::Values(BoundsCase{Program::Renderer, MaxImageSide, true},
                                           BoundsCase{Program::Renderer, MaxImageSide + 1, false},
                                           BoundsCase{Program::Page, 2048, true},
                                           BoundsCase{Program::Page, 2049, false},
                                           BoundsCase{Program::Window, 2049, true}));

}  // namespace
