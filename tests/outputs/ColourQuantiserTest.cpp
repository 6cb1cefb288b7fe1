// The reduced palette of a run with too many colours for one GIF palette.
#include "outputs/ColourQuantiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A ramp of `count` different colours (at most 1536), the dark ones shown
// most.
std::vector<WeightedColour> Ramp(int count)
{
    std::vector<WeightedColour> colours;
    colours.reserve(static_cast<std::size_t>(count));
    // Red and blue repeat every 256 steps, and the extra 50 of green per 256 keeps the colours
    // apart: i = 0 gives (0, 0, 255) and i = 256 gives (0, 50, 255). The pixel counts cycle
    // through 1 to 17.
    for (int i = 0; i < count; ++i)
        colours.push_back(
            {{static_cast<std::uint8_t>(i * 7 % 256), static_cast<std::uint8_t>((i * 3 + i / 256 * 50) % 256),
              static_cast<std::uint8_t>(255 - i % 256)},
             static_cast<std::uint64_t>(1 + (count - i) % 17)});
    return colours;
}

// Averages over pixels, not over colours: each squared RGB distance to the nearest entry counts as
// often as the colour is shown. The result is 0 only if each shown colour is itself an entry. The
// list must hold at least one pixel, as the sum is divided by their number.
double MeanSquaredError(const std::vector<WeightedColour>& colours, const std::vector<PaletteColour>& palette)
{
    double sum = 0, pixels = 0;
    for (const WeightedColour& wc : colours) {
        const PaletteColour e = palette[NearestEntry(palette, wc.colour)];
        const double dr = e.r - wc.colour.r, dg = e.g - wc.colour.g, db = e.b - wc.colour.b;
        sum += static_cast<double>(wc.count) * (dr * dr + dg * dg + db * db);
        pixels += static_cast<double>(wc.count);
    }
    return sum / pixels;
}

// The reserved colours count towards `entries`, so 255 entries with one reserved leave 254 for the
// rest.
struct ReduceCase {
    const char* name;
    int colours;
    std::size_t entries;
    std::vector<PaletteColour> reserved;
};

class Reduce : public ::testing::TestWithParam<ReduceCase> {};

TEST_P(Reduce, keeps_the_reserved_colours_first_and_uses_every_other_entry)
{
    const ReduceCase& c = GetParam();
    const std::vector<WeightedColour> colours = Ramp(c.colours);
    const std::vector<PaletteColour> palette = ReducedPalette(colours, c.entries, c.reserved);
    ASSERT_LE(palette.size(), c.entries);
    // A tenth of the entries may stay unused: 40 colours need at least 36 entries, and 16 entries
    // at least 14. It also keeps the reserved indices below within the palette.
    ASSERT_GE(palette.size(), std::min(c.entries, static_cast<std::size_t>(c.colours)) * 9 / 10);
    for (std::size_t i = 0; i < c.reserved.size(); ++i)
        EXPECT_EQ(palette[i], c.reserved[i]) << i;
    std::vector<bool> used(palette.size(), false);
    for (const WeightedColour& wc : colours)
        used[NearestEntry(palette, wc.colour)] = true;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        EXPECT_EQ(std::count(palette.begin(), palette.end(), palette[i]), 1) << i;
        // A reserved entry may be nearest to no colour at all, as white is in this ramp, so only
        // the others must be used.
        EXPECT_TRUE(i < c.reserved.size() || used[i]) << i;
    }
    // A reserved colour that the picture also shows takes one entry, not two. Of 256 colours with
    // (0, 0, 255) reserved, 255 others and 1 reserved just fill 256 entries, so the palette must
    // be exact.
    std::size_t others = 0;
    for (const WeightedColour& wc : colours)
        others += std::find(c.reserved.begin(), c.reserved.end(), wc.colour) == c.reserved.end();
    if (others + c.reserved.size() <= c.entries) {
        EXPECT_EQ(MeanSquaredError(colours, palette), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reduce,
    ::testing::Values(ReduceCase{"fewer_colours_than_entries", 40, 255, {}},
                      ReduceCase{"just_fits_beside_a_reserved_colour_of_the_picture", 256, 256, {{0, 0, 255}}},
                      ReduceCase{"many_colours", 1500, 255, {}},
                      ReduceCase{"white_reserved", 1500, 255, {{255, 255, 255}}},
                      ReduceCase{"reserved_colour_of_the_picture", 900, 255, {{0, 0, 255}}},
                      ReduceCase{"few_entries", 600, 16, {{12, 34, 56}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Two clusters, two entries: each entry is the mean of its cluster's
// colours weighted by how many pixels show them, rounded, not one of the
// colours and not their plain mean.
TEST(Reduce, an_entry_is_the_rounded_mean_of_its_colours_by_pixel_count)
{
    // Red of the first pair: (0 * 1 + 10 * 4) / 5 = 8, where the plain mean is 5. Green of the
    // second: (100 * 2 + 110) / 3 = 103.3, so 103, where the plain mean is 105.
    const std::vector<WeightedColour> colours = {
        {{0, 0, 0}, 1}, {{10, 0, 0}, 4}, {{200, 100, 50}, 2}, {{200, 110, 50}, 1}};
    std::vector<PaletteColour> palette = ReducedPalette(colours, 2);
    // The order of unreserved entries is not part of what is tested.
    std::sort(palette.begin(), palette.end(), [](PaletteColour a, PaletteColour b) { return a.r < b.r; });
    EXPECT_EQ(palette, (std::vector<PaletteColour>{{8, 0, 0}, {200, 103, 50}}));
}

// Four tight clusters of colours: four entries find them, so every colour
// lies within its cluster's spread of an entry.
TEST(Reduce, finds_clusters_that_a_coarse_grid_would_merge)
{
    // Each cluster has two reds one apart, so a rounded mean is off by 0 and 1. Merging the first
    // two around red 13 gives squared errors 9, 4, 1 and 4, and 18 over eight equal colours is
    // already above the limit of 1.
    const PaletteColour centres[] = {{10, 10, 10}, {14, 10, 10}, {200, 40, 90}, {204, 44, 90}};
    std::vector<WeightedColour> colours;
    for (const PaletteColour& c : centres)
        for (int d = 0; d < 2; ++d)
            colours.push_back({{static_cast<std::uint8_t>(c.r + d), c.g, c.b}, 5});
    const std::vector<PaletteColour> palette = ReducedPalette(colours, 4);
    ASSERT_EQ(palette.size(), 4u);
    EXPECT_LE(MeanSquaredError(colours, palette), 1.0);
}

}  // namespace
