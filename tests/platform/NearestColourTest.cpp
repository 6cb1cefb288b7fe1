/*
 * Checks that NearestPaletteEntry returns the index of the entry with the least squared RGB
 * distance, the lowest index on a tie and 0 for an empty palette. Fixed cases pin these edges,
 * then 200 generated palettes are compared with a plain scan.
 */
#include "platform/NearestColour.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

namespace {

// Tells the search how to get levels from an entry; these palettes hold levels already, so the
// entry is returned as it is.
const auto levels = [](const RgbLevels& entry) { return entry; };

struct NearestCase {
    const char* name;
    std::vector<RgbLevels> palette;
    RgbLevels colour;
    std::size_t nearest;
};

class NearestEntry : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestEntry, picks_the_least_squared_distance_and_the_first_of_equals)
{
    EXPECT_EQ(NearestPaletteEntry(GetParam().palette, GetParam().colour, levels), GetParam().nearest);
}

// In the tie case the squared distances are 81, 25, 25 and 25, so index 1 wins. In the corners
// case white is 3 * 127 * 127 = 48387 away and black 3 * 128 * 128 = 49152.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestEntry,
    ::testing::Values(NearestCase{"empty_palette", {}, {10, 20, 30}, 0},
                      NearestCase{"exact_match_late", {{0, 0, 0}, {255, 255, 255}, {10, 20, 30}}, {10, 20, 30}, 2},
                      NearestCase{"equals_keep_the_first", {{9, 0, 0}, {0, 0, 5}, {5, 0, 0}, {0, 5, 0}}, {0, 0, 0}, 1},
                      // Red alone is nearer in the first entry, the whole distance in the second.
                      NearestCase{"partial_sum_does_not_decide", {{0, 200, 200}, {30, 0, 0}}, {0, 0, 0}, 1},
                      NearestCase{"corners", {{0, 0, 0}, {255, 255, 255}}, {128, 128, 128}, 1}),
    [](const ::testing::TestParamInfo<NearestCase>& row) { return std::string(row.param.name); });

TEST(NearestEntry, agrees_with_the_plain_scan_over_random_palettes)
{
    // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(0, 255);
    // Few levels per channel, so that equal distances are common.
    std::uniform_int_distribution<int> coarse(0, 3);
    for (int round = 0; round < 200; ++round) {
        const bool few = round % 2 == 0;
        // Even rounds draw only from 0, 85, 170 and 255.
        const auto pick = [&] { return few ? coarse(random) * 85 : level(random); };
        std::vector<RgbLevels> palette(static_cast<std::size_t>(1 + round % 40));
        for (RgbLevels& entry : palette)
            entry = {pick(), pick(), pick()};
        const RgbLevels colour{pick(), pick(), pick()};
        std::size_t plain = 0;
        // Above the largest possible distance, 3 * 255 * 255 = 195075, so entry 0 always replaces
        // it.
        int plainDistance = 1 << 30;
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const int dr = palette[i].r - colour.r, dg = palette[i].g - colour.g, db = palette[i].b - colour.b;
            // Strictly less, so an equal later entry does not displace the earlier one.
            if (dr * dr + dg * dg + db * db < plainDistance) {
                plainDistance = dr * dr + dg * dg + db * db;
                plain = i;
            }
        }
        ASSERT_EQ(NearestPaletteEntry(palette, colour, levels), plain) << "round " << round;
    }
}

}  // namespace
