/*
 * Checks the integer trigonometry that splits a full turn into 256 steps. The sine table is
 * compared with its formula and with fixed values, then Sin256 and Cos256 are read through it, and
 * AngleOf is tried from chosen offsets and over a whole grid. Sines are scaled to 32767 and cut
 * toward zero, and angles stay within 0 to 255.
 */
#include "particles/Trig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SinTable, every_entry_follows_the_rule_in_double_precision)
{
    // The table is 64 entries longer than one turn, so a cosine can read a quarter ahead without
    // wrapping: angle 255 reads entry 319.
    for (int i = 0; i < 320; ++i) {
        // The factor 3.14159 falls a little short of pi, so a second turn differs slightly: entry
        // 1 is 804 and entry 257 is 803. A more exact constant would change such entries.
        const double exact = 32767.0 * std::sin(i * 2.0 * 3.14159 / 256.0);
        EXPECT_EQ(SinTable[static_cast<std::size_t>(i)], static_cast<std::int16_t>(std::trunc(exact))) << "entry " << i;
    }
}

struct NamedEntry {
    int index;
    int value;
};

class SinTableEntry : public ::testing::TestWithParam<NamedEntry> {};

TEST_P(SinTableEntry, has_its_documented_value)
{
    EXPECT_EQ(SinTable[static_cast<std::size_t>(GetParam().index)], GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Named, SinTableEntry,
                         ::testing::Values(NamedEntry{64, 32766}, NamedEntry{192, -32766}, NamedEntry{5, 4011},
                                           NamedEntry{133, -4010}, NamedEntry{1, 804}, NamedEntry{257, 803},
                                           NamedEntry{261, 4010}, NamedEntry{302, 29620}, NamedEntry{309, 31579},
                                           NamedEntry{310, 31784}, NamedEntry{46, 29621}, NamedEntry{53, 31580},
                                           NamedEntry{54, 31785}));

TEST(SinCos, read_the_table_with_cosine_a_quarter_ahead)
{
    EXPECT_EQ(Sin256(0), 0);
    EXPECT_EQ(Sin256(64), 32766);
    EXPECT_EQ(Sin256(128), 0);
    EXPECT_EQ(Sin256(192), -32766);
    EXPECT_EQ(Cos256(0), 32766);
    EXPECT_EQ(Cos256(64), 0);
    EXPECT_EQ(Cos256(128), -32766);
    EXPECT_EQ(Cos256(192), 0);
    EXPECT_EQ(Cos256(255), 32757);
    EXPECT_EQ(Sin256(1), 804);
    EXPECT_EQ(Cos256(193), 803);
}

struct AngleCase {
    int dx;
    int dy;
    int angle;
};

class AngleOfCase : public ::testing::TestWithParam<AngleCase> {};

TEST_P(AngleOfCase, gives_the_documented_angle)
{
    const AngleCase c = GetParam();
    EXPECT_EQ(AngleOf(c.dx, c.dy), c.angle) << "AngleOf(" << c.dx << ", " << c.dy << ")";
}

INSTANTIATE_TEST_SUITE_P(Documented, AngleOfCase,
                         ::testing::Values(AngleCase{100, 0, 0}, AngleCase{0, 100, 64}, AngleCase{-100, 0, 128},
                                           AngleCase{0, -100, 192}, AngleCase{5, 5, 32}, AngleCase{-5, 5, 96},
                                           AngleCase{-5, -5, 160}, AngleCase{5, -5, 224}, AngleCase{0, 0, 32},
                                           AngleCase{1, 0, 32}, AngleCase{-1, 0, 96}, AngleCase{100, -1, 0},
                                           AngleCase{100, -2, 255}, AngleCase{-100, -2, 129}, AngleCase{3, 1, 11},
                                           AngleCase{3, 2, 21}, AngleCase{2, 1, 16}, AngleCase{1, 2, 48},
                                           AngleCase{40, 40, 32}, AngleCase{-40, -39, 159}));

TEST(AngleOf, stays_within_one_byte_all_around)
{
    for (int dx = -20; dx <= 20; ++dx)
        for (int dy = -20; dy <= 20; ++dy) {
            const int a = AngleOf(dx, dy);
            ASSERT_GE(a, 0);
            ASSERT_LE(a, 255);
        }
}

}  // namespace
