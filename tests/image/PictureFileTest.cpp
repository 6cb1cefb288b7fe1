#include "image/PictureFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Fixture(const std::string& name) { return std::string(PONYARAN_TEST_DATA) + "/png/" + name; }

struct KeyCase {
    const char* what;
    std::vector<TColor> hidden;
    std::vector<TColor> visible;
    TColor key;
};

class TransparentKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TransparentKey, is_a_colour_no_visible_pixel_has)
{
    EXPECT_EQ(ChooseTransparentKey(GetParam().hidden, GetParam().visible), GetParam().key) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransparentKey,
    ::testing::Values(KeyCase{"one carried colour, unused", {0x070707, 0x070707}, {0x112233}, 0x070707},
                      KeyCase{"carried colour also visible", {0x112233}, {0x112233}, 0xFF00FF},
                      KeyCase{"several carried colours", {0x000000, 0x010101}, {0x112233}, 0xFF00FF},
                      KeyCase{"magenta taken", {0x000000, 0x010101}, {0xFF00FF, 0x000000}, 0x000001},
                      KeyCase{"magenta and the first ones taken", {0x1, 0x2}, {0xFF00FF, 0x0, 0x1, 0x2}, 0x000003}));

TEST(LoadPictureFile, palette_png_reads_its_colours)
{
    TBitmap bmp;
    const PictureInfo info = LoadPictureFile(bmp, Fixture("pal.png"));
    EXPECT_TRUE(info.isPng);
    EXPECT_FALSE(info.transparentKey);
    ASSERT_EQ(bmp.Width(), 4);
    ASSERT_EQ(bmp.Height(), 3);
    EXPECT_EQ(bmp.Canvas().Pixels(0, 0), 0xFFFFFFu);
    EXPECT_EQ(bmp.Canvas().Pixels(1, 0), 0x0000FFu);  // red
    EXPECT_EQ(bmp.Canvas().Pixels(0, 1), 0xFF0000u);  // blue
    EXPECT_EQ(bmp.Canvas().Pixels(1, 1), 0x008000u);  // green
    EXPECT_EQ(bmp.Format().bitCount, 24);
}

TEST(LoadPictureFile, grey_pngs_read_as_grey_colours)
{
    TBitmap bmp;
    LoadPictureFile(bmp, Fixture("grey.png"));
    EXPECT_EQ(bmp.Canvas().Pixels(1, 0), 0x808080u);
    EXPECT_EQ(bmp.Canvas().Pixels(2, 1), 0x111111u);
    LoadPictureFile(bmp, Fixture("grey16.png"));
    EXPECT_EQ(bmp.Canvas().Pixels(0, 0), 0x000000u);
    EXPECT_EQ(bmp.Canvas().Pixels(1, 0), 0x808080u);  // 0x8080 of 0xFFFF
    EXPECT_EQ(bmp.Canvas().Pixels(2, 0), 0xFFFFFFu);
}

TEST(LoadPictureFile, transparent_pixels_share_one_key_and_partial_alpha_is_ignored)
{
    TBitmap bmp;
    const PictureInfo info = LoadPictureFile(bmp, Fixture("rgba.png"));
    ASSERT_TRUE(info.transparentKey);
    // The transparent pixels carry different colours and magenta is only
    // partly transparent there (so visible): the search goes on from black.
    EXPECT_EQ(*info.transparentKey, 0x000000u);
    for (auto [x, y] : {std::pair{1, 0}, {3, 0}, {1, 1}, {3, 1}})
        EXPECT_EQ(bmp.Canvas().Pixels(x, y), *info.transparentKey) << x << "," << y;
    EXPECT_EQ(bmp.Canvas().Pixels(2, 0), 0xFF00FFu);
    EXPECT_EQ(bmp.Canvas().Pixels(2, 1), 0x3264C8u);

    LoadPictureFile(bmp, Fixture("rgba_carried_key.png"));
    EXPECT_EQ(bmp.Canvas().Pixels(0, 0), 0x070707u);
}

class BadPng : public ::testing::TestWithParam<const char*> {};

TEST_P(BadPng, is_refused_with_the_file_name_and_leaves_the_bitmap)
{
    TBitmap bmp;
    LoadPictureFile(bmp, Fixture("grey.png"));
    try {
        LoadPictureFile(bmp, Fixture(GetParam()));
        FAIL() << "loaded " << GetParam();
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam()), std::string::npos) << e.what();
    }
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Canvas().Pixels(1, 0), 0x808080u);
}

INSTANTIATE_TEST_SUITE_P(Files, BadPng, ::testing::Values("truncated.png", "bad_crc.png", "missing.png"));

} // namespace
