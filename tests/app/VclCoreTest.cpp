// The parts of the window classes that need no window system.

#include "platform/vcl/Classes.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TrackBarRange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The digits field is a minimum width: a shorter value gains leading zeros and a longer one keeps
// all its digits.
struct HexCase {
    std::uint32_t value;
    int digits;
    std::string text;
};

class IntToHexTest : public testing::TestWithParam<HexCase> {};

TEST_P(IntToHexTest, upper_case_zero_filled_to_at_least_the_digits)
{
    EXPECT_EQ(IntToHex(GetParam().value, GetParam().digits), GetParam().text);
}

// Both sides of the width are covered: 0xA at 3 digits becomes "00A", while 0x1234567 at 6 keeps
// its seven digits. A width of 0 adds no padding.
INSTANTIATE_TEST_SUITE_P(Cases, IntToHexTest,
                         testing::Values(HexCase{0, 6, "000000"}, HexCase{0xFFFFFF, 6, "FFFFFF"},
                                         HexCase{0x563412, 6, "563412"}, HexCase{0xA, 3, "00A"},
                                         HexCase{0x100, 3, "100"}, HexCase{0x1234567, 6, "1234567"},
                                         HexCase{0xFFFFFFFF, 6, "FFFFFFFF"}, HexCase{0xabc, 0, "ABC"}));

TEST(IntToStr, decimal_with_sign)
{
    EXPECT_EQ(IntToStr(4097), "4097");
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-12), "-12");
}

struct DirCase {
    std::string fileName;
    std::string folder;
};

class ExtractFileDirTest : public testing::TestWithParam<DirCase> {};

TEST_P(ExtractFileDirTest, folder_without_its_last_separator)
{
    EXPECT_EQ(ExtractFileDir(GetParam().fileName), GetParam().folder);
}

// A file directly under the root keeps the separator, so "/face.bmp" gives "/" and not an empty
// string. A bare file name gives an empty folder, and a dot inside a folder name is left alone.
INSTANTIATE_TEST_SUITE_P(Cases, ExtractFileDirTest,
                         testing::Values(DirCase{"/home/user/pics/face.bmp", "/home/user/pics"},
                                         DirCase{"pics/face.bmp", "pics"}, DirCase{"face.bmp", ""},
                                         DirCase{"/face.bmp", "/"}, DirCase{"", ""},
                                         DirCase{"a/b.c/face", "a/b.c"}));

TEST(Abort, throws_the_silent_exception)
{
    EXPECT_THROW(Abort(), EAbort);
}

struct RangeCase {
    // Becomes the suffix of the test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int min, max, position;  // the start
    int newMin, newMax;      // set in this order
    int expectedMin, expectedMax, expectedPosition;
    int moves;               // how many of the two calls moved the position
};

class TrackBarRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(TrackBarRangeTest, keeps_the_position_in_range)
{
    const RangeCase& c = GetParam();
    TrackBarRange range;
    // The maximum goes in before the minimum because SetMin ignores a value above the current
    // maximum.
    range.SetMax(c.max);
    range.SetMin(c.min);
    range.SetPosition(c.position);
    // Counting starts after the setup, so only the two calls under test contribute.
    int moves = 0;
    moves += range.SetMin(c.newMin) ? 1 : 0;
    moves += range.SetMax(c.newMax) ? 1 : 0;
    EXPECT_EQ(range.Min(), c.expectedMin);
    EXPECT_EQ(range.Max(), c.expectedMax);
    EXPECT_EQ(range.Position(), c.expectedPosition);
    EXPECT_EQ(moves, c.moves);
}

// With 1..8 at position 2, SetMin(5) pushes the position to 5 and reports a move, then SetMax(8)
// changes nothing, giving one move. A limit that would cross the other is dropped whole, not
// clamped: SetMin(9) against a maximum of 8 leaves 1..8 and position 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackBarRangeTest,
    testing::Values(RangeCase{"antlion_keeps_5", 1, 8, 5, 1, 16, 1, 16, 5, 0},
                    RangeCase{"burst_pulls_16_to_3", 1, 16, 16, 1, 3, 1, 3, 3, 1},
                    RangeCase{"weathering_keeps_6", 1, 8, 6, 1, 8, 1, 8, 6, 0},
                    RangeCase{"min_above_max_ignored", 1, 8, 4, 9, 8, 1, 8, 4, 0},
                    RangeCase{"max_below_min_ignored", 2, 8, 4, 2, 1, 2, 8, 4, 0},
                    RangeCase{"raised_min_pushes_up", 1, 8, 2, 5, 8, 5, 8, 5, 1},
                    RangeCase{"min_equal_to_max_allowed", 1, 8, 2, 8, 8, 8, 8, 8, 1}),
    [](const testing::TestParamInfo<RangeCase>& param) { return std::string(param.param.name); });

TEST(TrackBarRange, position_clamps_to_the_nearer_end)
{
    TrackBarRange range;
    range.SetMin(1);
    range.SetMax(4);
    EXPECT_TRUE(range.SetPosition(9));
    EXPECT_EQ(range.Position(), 4);
    EXPECT_TRUE(range.SetPosition(-3));
    EXPECT_EQ(range.Position(), 1);
    // The position is already 1, so nothing changes and the result is false.
    EXPECT_FALSE(range.SetPosition(1));
}

namespace {

class Probe : public TComponent {
public:
    Probe(TComponent* owner, std::vector<int>& log, int id) : TComponent(owner), log_(log), id_(id) {}
    ~Probe() override { log_.push_back(id_); }

private:
    // Held by reference so the entries outlive the probes; the vector must therefore outlive every
    // probe.
    std::vector<int>& log_;
    int id_;
};

}  // namespace

TEST(TComponent, owner_destroys_its_components_newest_first)
{
    std::vector<int> log;
    {
        // Leaving this block destroys the owner and so triggers the logging.
        TComponent owner(nullptr);
        new Probe(&owner, log, 1);  // owned by `owner`
        auto* second = new Probe(&owner, log, 2);
        // Nesting tells ownership order from plain reverse creation order, which would give 3, 2,
        // 1.
        new Probe(second, log, 3);  // owned by the second probe
    }
    // A component goes before the components it owns itself, as its destructor
    // runs before that of TComponent.
    EXPECT_EQ(log, (std::vector<int>{2, 3, 1}));
}
