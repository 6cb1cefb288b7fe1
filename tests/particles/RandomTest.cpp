/*
 * Pins the byte sequence of the random stream: its opening values, the effect of entries being
 * overwritten as bytes are drawn, and its period of 512 calls. All state sits in a RandomState, so
 * each test starts its own stream and none depends on another.
 */
#include "particles/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr std::array<std::uint8_t, 64> firstSixtyFour = {
    0x85, 0xE2, 0xEE, 0x4F, 0x67, 0x9C, 0x4A, 0x8B, 0xB6, 0xDD, 0xAA, 0x66, 0x8E, 0x7D, 0x90, 0x1B,
    0xF3, 0x80, 0x02, 0x76, 0x0C, 0xEB, 0x14, 0x5A, 0x6E, 0x39, 0xC5, 0x22, 0x58, 0x62, 0x8B, 0x68,
    0xC1, 0x1E, 0x2A, 0xED, 0x7E, 0xAD, 0x4D, 0x49, 0xED, 0x8A, 0xE1, 0x97, 0x43, 0xE4, 0xBC, 0x71,
    0xD5, 0x25, 0xE1, 0xBB, 0xD5, 0x0C, 0xF4, 0xDA, 0x25, 0xD0, 0x6B, 0xCF, 0x95, 0xBA, 0xF9, 0xDA,
};

// The first `count` bytes of a stream at its start.
std::vector<std::uint8_t> Draw(int count)
{
    RandomState stream = RandomStreamStart();
    std::vector<std::uint8_t> bytes;
    // A negative count would turn into a huge size here and make reserve throw.
    bytes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        bytes.push_back(RandomByte(stream));
    return bytes;
}

class RandomStream : public ::testing::Test {};

TEST_F(RandomStream, first_sixty_four_calls_return_the_start_of_the_table)
{
    const auto bytes = Draw(64);
    for (std::size_t i = 0; i < 64; ++i)
        EXPECT_EQ(bytes[i], firstSixtyFour[i]) << "call " << i + 1;
}

TEST_F(RandomStream, sixty_fifth_call_reads_the_entry_the_sixty_fourth_overwrote)
{
    // Entry 64 was overwritten by call 64 with 0x3F ^ 0xDA.
    EXPECT_EQ(Draw(65)[64], 0xE5);
}

TEST_F(RandomStream, calls_257_and_513)
{
    const auto bytes = Draw(513);
    EXPECT_EQ(bytes[256], 0xFA);  // 0x85 ^ 0x7F
    // Two passes of 256 calls apply 0x7F twice, which cancels out and gives 0x85 again.
    EXPECT_EQ(bytes[512], 0x85);
}

TEST_F(RandomStream, repeats_with_xor_7f_after_256_and_exactly_after_512)
{
    const auto bytes = Draw(4096);
    // Adding 512 to n, not subtracting it from the size, avoids unsigned wraparound.
    for (std::size_t n = 0; n + 512 < bytes.size(); ++n) {
        ASSERT_EQ(bytes[n + 256], bytes[n] ^ 0x7F) << "call " << n + 1;
        ASSERT_EQ(bytes[n + 512], bytes[n]) << "call " << n + 1;
    }
}

TEST_F(RandomStream, streams_share_nothing)
{
    RandomState drawn = RandomStreamStart();
    for (int i = 0; i < 300; ++i)
        RandomByte(drawn);
    RandomState fresh = RandomStreamStart();
    EXPECT_EQ(RandomByte(fresh), 0x85);
    EXPECT_EQ(RandomByte(fresh), 0xE2);
    // Compares call 301 with an undisturbed stream, so the two draws from fresh must not have
    // advanced drawn.
    EXPECT_EQ(RandomByte(drawn), Draw(301)[300]);
}

}  // namespace
