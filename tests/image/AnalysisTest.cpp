/*
 * Checks how foreground pixels are counted, which sizes and counts may run, and which pixel
 * supplies the background. Paint draws small bitmaps, so the expected counts can be worked out by
 * hand from the inked pixels. JudgeRun is tested on bare numbers from a table. The Analysis tests
 * go the whole way: a chosen pixel gives the background colour, the pixels that differ are
 * counted, and size and count together give the verdict.
 */
#include "image/Analysis.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

constexpr TColor Bg = 0x00FFFFFF;

// A width x height bitmap of background with the given pixels set to `ink`.
void Paint(Bitmap& bitmap, int width, int height, const std::vector<std::pair<int, int>>& pixels, TColor ink)
{
    // Create gives a bitmap that was already used its new size. The fill has to come before the
    // pixels, or it would cover them.
    bitmap.Create(width, height);
    bitmap.Canvas().Brush.Color = Bg;
    bitmap.Canvas().FillRect({0, 0, width, height});
    for (auto [x, y] : pixels)
        bitmap.Canvas().Pixels(x, y, ink);
}

TEST(CountForeground, counts_every_pixel_that_differs_in_any_bit)
{
    Bitmap picture;
    Paint(picture, 4, 3, {}, 0);
    // One bit off in red, green and blue, and plain black.
    picture.Canvas().Pixels(0, 0, Bg ^ 0x000001);
    picture.Canvas().Pixels(3, 0, Bg ^ 0x000100);
    picture.Canvas().Pixels(1, 2, Bg ^ 0x010000);
    picture.Canvas().Pixels(3, 2, clBlack);
    EXPECT_EQ(CountForeground(picture, 4, 3, Bg), 4);
}

TEST(CountForeground, a_picture_all_in_the_background_colour_counts_zero)
{
    Bitmap picture;
    Paint(picture, 1, 1, {}, 0);
    EXPECT_EQ(CountForeground(picture, 1, 1, Bg), 0);
    Paint(picture, 30, 20, {}, 0);
    EXPECT_EQ(CountForeground(picture, 30, 20, Bg), 0);
}

TEST(CountForeground, never_stops_at_the_limit)
{
    Bitmap picture;
    // 65 * 64 is 4160, a little over the 4096 that JudgeRun still allows. A count that gave up on
    // passing 4096 would return less than the full area.
    Paint(picture, 65, 64, {}, 0);
    picture.Canvas().Brush.Color = clBlack;
    picture.Canvas().FillRect({0, 0, 65, 64});
    EXPECT_EQ(CountForeground(picture, 65, 64, Bg), 65 * 64);
}

TEST(CountForeground, scans_the_given_size_not_the_bitmaps)
{
    Bitmap picture;
    Paint(picture, 10, 10, {{2, 2}, {7, 2}, {2, 7}}, clBlack);
    // Of the inked pixels only (2, 2) lies in the 5 x 5 corner. Widening to 10 x 5 adds (7, 2),
    // while (2, 7) stays outside. A zero or negative side counts as an empty area.
    EXPECT_EQ(CountForeground(picture, 5, 5, Bg), 1);
    EXPECT_EQ(CountForeground(picture, 10, 5, Bg), 2);
    EXPECT_EQ(CountForeground(picture, 0, 10, Bg), 0);
    EXPECT_EQ(CountForeground(picture, 10, -1, Bg), 0);
    // Beyond the bitmap every pixel reads as clInvalid, which differs from the background.
    EXPECT_EQ(CountForeground(picture, 12, 11, Bg), 3 + 12 * 11 - 10 * 10);
    // With clInvalid as the background the roles swap: the 32 pixels outside match it, and all 100
    // inside differ.
    EXPECT_EQ(CountForeground(picture, 12, 11, clInvalid), 10 * 10);
    // An area of more pixels than 32 bits can count, whose count still fits.
    Bitmap large;
    Paint(large, 100, 100, {{2, 2}, {7, 2}, {2, 7}}, clBlack);
    // 46341 squared is 2147488281, past the largest 32-bit int, 2147483647, so the product is
    // taken in 64 bits. Without the 10000 pixels inside, but with the 3 inked ones, it is
    // 2147478284, which fits.
    EXPECT_EQ(CountForeground(large, 46341, 46341, Bg), 46341 * std::int64_t{46341} - std::int64_t{100} * 100 + 3);
}

struct JudgeCase {
    const char* name;
    std::int32_t width, height, count;
    RunVerdict verdict;
};

class Judge : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(Judge, applies_the_run_rule)
{
    const JudgeCase& c = GetParam();
    EXPECT_EQ(JudgeRun(c.width, c.height, c.count), c.verdict);
}

// Fields: widthTooLarge, heightTooLarge, countOutOfRange, runEnabled.
INSTANTIATE_TEST_SUITE_P(
    Cases, Judge,
    ::testing::Values(JudgeCase{"largest_allowed", 192, 192, 4096, {false, false, false, true}},
                      JudgeCase{"one_pixel", 1, 1, 1, {false, false, false, true}},
                      JudgeCase{"width_193", 193, 10, 5, {true, false, false, false}},
                      JudgeCase{"height_193", 10, 193, 5, {false, true, false, false}},
                      JudgeCase{"both_too_large_and_empty", 400, 300, 0, {true, true, true, false}},
                      JudgeCase{"count_4097", 100, 100, 4097, {false, false, true, false}},
                      JudgeCase{"count_0", 100, 100, 0, {false, false, true, false}},
                      // A press that finds a count in range on a picture over the
                      // limit still may not run: the rule always looks at the size.
                      JudgeCase{"wide_picture_with_count_in_range", 200, 100, 50, {true, false, false, false}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(Analysis, background_comes_from_the_chosen_pixel_and_decides_the_run)
{
    Bitmap picture;
    Paint(picture, 5, 4, {{1, 1}, {2, 1}, {4, 3}}, 0x00112233);
    // The corner (4, 3) is inked, so ink counts as background and the 20 - 3 = 17 white pixels are
    // the foreground.
    const PictureAnalysis fromCorner = AnalysePicture(picture, DefaultBackgroundPixel(picture, PictureInfo{}));
    EXPECT_EQ(fromCorner.bgColor, 0x00112233u);  // the bottom-right pixel is ink here
    EXPECT_EQ(fromCorner.count, 17);
    EXPECT_TRUE(fromCorner.verdict.runEnabled);

    const PictureAnalysis picked = AnalysePicture(picture, PixelPoint{0, 0});
    EXPECT_EQ(picked.bgColor, Bg);
    EXPECT_EQ(picked.count, 3);
    EXPECT_EQ(MayNotRunReason(picture, picked), "");

    Paint(picture, 200, 2, {}, 0);
    const PictureAnalysis wide = AnalysePicture(picture, PixelPoint{0, 0});
    EXPECT_FALSE(wide.verdict.runEnabled);
    EXPECT_EQ(MayNotRunReason(picture, wide), "it is 200x2 pixels, larger than 192x192, and it has 0 foreground "
                                              "pixels against the background #FFFFFF, and a run needs 1 to 4096");
}

TEST(Analysis, a_transparent_pictures_background_is_its_key_colour)
{
    Bitmap picture;
    Paint(picture, 4, 4, {{2, 1}}, 0x00FF00FF);  // the key, where the picture was transparent
    // The bottom-right pixel gets a third colour, so falling back on that corner would give (3, 3)
    // and 0x000080 and fail the checks.
    picture.Canvas().Pixels(3, 3, 0x00000080);
    PictureInfo info;
    info.isPng = true;
    info.transparentKey = 0x00FF00FF;
    const PixelPoint at = DefaultBackgroundPixel(picture, info);
    EXPECT_EQ(at.x, 2);
    EXPECT_EQ(at.y, 1);
    EXPECT_EQ(AnalysePicture(picture, at).bgColor, 0x00FF00FFu);
}

TEST(ColorText, is_hash_and_red_green_blue)
{
    // RGBColor keeps red in the lowest byte, so the value here is 0x0FAB12. Printing it as a plain
    // hex number would show the channels in reverse.
    EXPECT_EQ(ColorText(RGBColor(0x12, 0xAB, 0x0F)), "#12AB0F");
    EXPECT_EQ(ColorText(0), "#000000");
}

}  // namespace
