/*
 * Checks how the words for GIF transparency are read. ParseGifAlpha takes a text such as
 * "matte:1e90FF" together with a set of options and returns those options with the rule and the
 * matte colour filled in, or nothing when the text is refused. GifAlphaOfWord turns a bare word
 * into its rule.
 */
#include "outputs/AnimationOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct AlphaWordCase {
    const char* name;
    std::string text;
    std::optional<GifAlpha> alpha;  // nothing: refused
    // Opaque black, which is also what the accepted rows without a colour expect.
    Rgba matte{0, 0, 0, 255};
};

class GifAlphaWords : public ::testing::TestWithParam<AlphaWordCase> {};

TEST_P(GifAlphaWords, takes_the_rule_and_the_matte_colour_or_refuses)
{
    AnimationOptions start;
    start.scale = 3;  // the rest of the options pass through
    const std::optional<AnimationOptions> parsed = ParseGifAlpha(GetParam().text, start);
    ASSERT_EQ(parsed.has_value(), GetParam().alpha.has_value());
    if (!parsed)
        return;
    AnimationOptions expected = start;
    expected.gifAlpha = *GetParam().alpha;
    expected.matte = GetParam().matte;
    EXPECT_EQ(*parsed, expected);
}

// A matte needs exactly six hex digits, in either case: 1e90FF splits into 0x1E, 0x90 and 0xFF.
// The signed row also has six characters after the colon, so a check of the length followed by a
// number parser that takes a sign would let it in.
INSTANTIATE_TEST_SUITE_P(
    Cases, GifAlphaWords,
    ::testing::Values(AlphaWordCase{"dither", "dither", GifAlpha::Dither},
                      AlphaWordCase{"threshold", "threshold", GifAlpha::Threshold},
                      AlphaWordCase{"matte_either_case", "matte:1e90FF", GifAlpha::Matte, Rgba{0x1E, 0x90, 0xFF, 255}},
                      AlphaWordCase{"matte_white", "matte:ffffff", GifAlpha::Matte, Rgba{255, 255, 255, 255}},
                      AlphaWordCase{"matte_without_colour", "matte", std::nullopt},
                      AlphaWordCase{"matte_empty_colour", "matte:", std::nullopt},
                      AlphaWordCase{"matte_five_digits", "matte:12345", std::nullopt},
                      AlphaWordCase{"matte_seven_digits", "matte:1234567", std::nullopt},
                      AlphaWordCase{"matte_not_hex", "matte:12345G", std::nullopt},
                      AlphaWordCase{"matte_signed", "matte:+12345", std::nullopt},
                      AlphaWordCase{"colour_after_dither", "dither:000000", std::nullopt},
                      AlphaWordCase{"word_in_upper_case", "Dither", std::nullopt},
                      AlphaWordCase{"empty", "", std::nullopt}),
    [](const ::testing::TestParamInfo<AlphaWordCase>& row) { return std::string(row.param.name); });

TEST(GifAlphaWords, every_rule_is_found_by_its_own_word)
{
    for (const GifAlphaRow& row : GifAlphaRows)
        EXPECT_EQ(GifAlphaOfWord(row.word), row.alpha) << row.word;
    // Reading the colour is left to ParseGifAlpha; the lookup has to match the whole word.
    EXPECT_EQ(GifAlphaOfWord("matte:000000"), std::nullopt);
}

}  // namespace
