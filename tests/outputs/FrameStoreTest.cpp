/*
 * Checks that a FrameStore gives back the pictures put into it and refuses those it cannot hold.
 * Small builders make pictures with drawn pixels in awkward places, a table groups them into runs,
 * and one test stores each run and compares both ways of reading, whole frames through Frame and
 * single rows through VisitRow, with the source. A pixel counts as undrawn only if it equals
 * Rgba{}, colour and opacity both.
 */
#include "outputs/FrameStore.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// All pixels start as Rgba{}, the value that the store takes as undrawn; the other builders draw
// on top of this.
RgbaImage Blank(int w, int h)
{
    RgbaImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), Rgba{});
    return img;
}

// Drawn pixels on every edge and corner; among them a colour with no
// opacity, which must come back as it is, and opaque black.
RgbaImage Edges()
{
    RgbaImage img = Blank(5, 4);
    img.at(0, 0) = {1, 2, 3, 255};
    img.at(4, 0) = {4, 5, 6, 32};
    // This pixel differs from Rgba{} in its colour alone, so a store that judged by opacity would
    // lose it.
    img.at(2, 1) = {7, 8, 9, 0};
    img.at(0, 2) = {0, 0, 0, 255};
    img.at(4, 2) = {10, 11, 12, 64};
    img.at(0, 3) = {13, 14, 15, 96};
    img.at(4, 3) = {16, 17, 18, 255};
    return img;
}

// Every pixel drawn, each of its own value.
RgbaImage Full()
{
    RgbaImage img = Blank(5, 4);
    // With 20 pixels, green runs from 200 to 181 and opacity from 0 to 190, so nothing wraps
    // round. Pixel 0 has opacity 0 but still counts as drawn.
    for (std::size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(200 - i), 7,
                         static_cast<std::uint8_t>(10 * i)};
    return img;
}

RgbaImage Dot()
{
    RgbaImage img = Blank(1, 1);
    img.pixels[0] = {9, 9, 9, 9};
    return img;
}

// A row as wide as the store keeps, drawn at both ends.
RgbaImage Widest()
{
    // The first row stays empty, and the second has the longest gap that two drawn pixels can have
    // between them.
    RgbaImage img = Blank(FrameStore::MaxWidth, 2);
    img.at(0, 1) = {1, 1, 1, 1};
    img.at(FrameStore::MaxWidth - 1, 1) = {2, 2, 2, 2};
    return img;
}

struct StoreCase {
    std::string name;
    std::vector<RgbaImage> frames;
    // googletest finds this by argument lookup and prints the case's name instead of its pixels.
    friend void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }
};

class FrameStoreRoundTrip : public ::testing::TestWithParam<StoreCase> {};

// Every frame comes back pixel for pixel, rows visited in order, and only
// the drawn pixels are visited.
TEST_P(FrameStoreRoundTrip, gives_back_every_frame_and_visits_only_drawn_pixels)
{
    const std::vector<RgbaImage>& frames = GetParam().frames;
    const FrameStore store(frames);
    ASSERT_EQ(store.Count(), static_cast<int>(frames.size()));
    EXPECT_EQ(store.Width(), frames.front().width);
    EXPECT_EQ(store.Height(), frames.front().height);
    for (int i = 0; i < store.Count(); ++i) {
        const RgbaImage& want = frames[static_cast<std::size_t>(i)];
        const RgbaImage back = store.Frame(i);
        EXPECT_EQ(back.width, want.width);
        EXPECT_EQ(back.height, want.height);
        EXPECT_EQ(back.pixels, want.pixels) << "frame " << i;
        for (int y = 0; y < want.height; ++y) {
            // Starting at -1 lets x = 0 pass the first check. The strict comparison also fails if
            // a pixel is visited twice.
            int lastX = -1;
            store.VisitRow(i, y, [&](int x, Rgba colour) {
                EXPECT_GT(x, lastX) << "frame " << i << " row " << y;
                EXPECT_NE(colour, Rgba{});
                EXPECT_EQ(colour, want.at(x, y)) << "frame " << i << " at " << x << "," << y;
                lastX = x;
            });
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameStoreRoundTrip,
                         ::testing::Values(StoreCase{"edges_and_corners", {Edges()}},
                                           StoreCase{"empty_between_drawn", {Edges(), Blank(5, 4), Full()}},
                                           StoreCase{"only_empty", {Blank(5, 4), Blank(5, 4)}},
                                           StoreCase{"every_pixel_drawn", {Full(), Full()}},
                                           StoreCase{"one_pixel_picture", {Blank(1, 1), Dot()}},
                                           StoreCase{"widest", {Widest()}}),
                         [](const auto& tp) { return tp.param.name; });

TEST(FrameStore, refuses_a_frame_of_another_size_or_too_wide)
{
    FrameStore store;
    store.Add(Blank(5, 4));
    // Both sizes have 20 pixels, so comparing pixel counts would not be enough. The refused frame
    // must also leave the count as it was.
    EXPECT_THROW(store.Add(Blank(4, 5)), Exception);
    EXPECT_EQ(store.Count(), 1);
    // The store is new and has no size to compare with yet, so only the width can be the reason.
    EXPECT_THROW(FrameStore().Add(Blank(FrameStore::MaxWidth + 1, 1)), Exception);
}

}  // namespace
