/*
 * Checks that HexValue accepts a string only if all of it is hexadecimal digits and the number
 * fits in 32 bits, and gives nullopt otherwise. A table of texts drives that check, and a loop
 * then feeds the output of HexText back through HexValue.
 */
#include "platform/HexText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

struct HexCase {
    const char* name;
    std::string text;
    std::optional<std::uint32_t> value;
};

class HexReading : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexReading, reads_only_whole_hexadecimal_text)
{
    EXPECT_EQ(HexValue(GetParam().text), GetParam().value);
}

// The value is limited, not the length: twelve digits with ten leading zeros read as 0xFF, while
// 100000000 needs a 33rd bit and gives nullopt. The nul case passes its length, 3, because a bare
// literal would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexReading,
    ::testing::Values(HexCase{"empty", "", std::nullopt}, HexCase{"zero", "0", 0u},
                      HexCase{"upper_case", "1E90FF", 0x1E90FFu}, HexCase{"lower_case", "1e90ff", 0x1E90FFu},
                      HexCase{"mixed_case", "aBcDeF", 0xABCDEFu}, HexCase{"largest", "FFFFFFFF", 0xFFFFFFFFu},
                      HexCase{"overflow", "100000000", std::nullopt},
                      HexCase{"long_but_leading_zeros", "0000000000FF", 0xFFu},
                      HexCase{"letter_past_f", "00G", std::nullopt}, HexCase{"prefix", "0x1F", std::nullopt},
                      HexCase{"sign", "+1F", std::nullopt}, HexCase{"minus", "-1", std::nullopt},
                      HexCase{"space", " 1F", std::nullopt}, HexCase{"trailing", "1F ", std::nullopt},
                      HexCase{"nul_inside", std::string("1\0F", 3), std::nullopt}),
    [](const ::testing::TestParamInfo<HexCase>& row) { return std::string(row.param.name); });

TEST(HexReading, reads_back_what_hex_text_writes)
{
    for (const std::uint32_t value : {0u, 9u, 0xAu, 0x100u, 0xFFFFFFu, 0xFFFFFFFFu})
        EXPECT_EQ(HexValue(HexText(value, 3)), value);
}

}  // namespace
