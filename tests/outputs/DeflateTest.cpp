#include "outputs/Deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One piece of a stream: packed bytes, a run of one value, or repeated rows.
struct Piece {
    enum Kind { Packed, Run, Rows } kind;
    std::vector<std::uint8_t> bytes;  // Packed
    std::uint8_t value = 0;           // Run's value, Rows' first byte
    std::size_t count = 0;            // Run's length, Rows' zeros
    std::size_t times = 0;            // Rows
};

// Bytes that repeat at `period` with a change now and then, from a fixed seed.
std::vector<std::uint8_t> Patterned(std::size_t size, std::size_t period, unsigned seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = i >= period && seed % 8 != 0 ? bytes[i - period] : static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

Piece Pack(std::vector<std::uint8_t> bytes)
{
    return {Piece::Packed, std::move(bytes)};
}

Piece Run(std::uint8_t value, std::size_t count)
{
    return {Piece::Run, {}, value, count};
}

Piece Rows(std::uint8_t first, std::size_t zeros, std::size_t times)
{
    return {Piece::Rows, {}, first, zeros, times};
}

struct StreamCase {
    const char* name;
    std::vector<Piece> pieces;
};

class DeflateStreamCases : public ::testing::TestWithParam<StreamCase> {};

// zlib inflates the stream to the bytes of every piece in order, and its
// Adler-32 checks out.
TEST_P(DeflateStreamCases, inflates_to_its_pieces)
{
    std::vector<std::uint8_t> expected;
    DeflateStream stream;
    for (const Piece& p : GetParam().pieces) {
        switch (p.kind) {
        case Piece::Packed:
            stream.Pack(p.bytes.data(), p.bytes.size());
            expected.insert(expected.end(), p.bytes.begin(), p.bytes.end());
            break;
        case Piece::Run:
            stream.Run(p.value, p.count);
            expected.insert(expected.end(), p.count, p.value);
            break;
        case Piece::Rows:
            stream.Rows(p.value, p.count, p.times);
            for (std::size_t k = 0; k < p.times; ++k) {
                expected.push_back(p.value);
                expected.insert(expected.end(), p.count, 0);
            }
            break;
        }
    }
    const std::vector<std::uint8_t> packed = stream.Finish();
    std::vector<std::uint8_t> inflated(expected.size() + 1);
    uLongf size = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    inflated.resize(size);
    ASSERT_EQ(inflated.size(), expected.size());
    EXPECT_TRUE(inflated == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DeflateStreamCases,
    ::testing::Values(
        StreamCase{"nothing", {}}, StreamCase{"one_byte", {Pack({7})}},
        // So short that the fixed codes win, with literals of 8 and 9 bits.
        StreamCase{"a_short_block_in_the_fixed_codes", {Pack({0, 143, 144, 240, 251, 255}), Run(255, 40)}},
        StreamCase{"repeats_inside_a_piece", {Pack(Patterned(5000, 37, 1))}},
        // Equal bytes 33000 apart must not be matched: deflate reaches 32768 back.
        StreamCase{"a_piece_longer_than_the_window", {Pack(Patterned(70000, 33000, 2))}},
        // Random bytes: many literals, several blocks.
        StreamCase{"blocks_of_literals", {Pack(Patterned(120000, 1u << 30, 3))}},
        StreamCase{"runs_of_every_length",
                   {Run(5, 1), Run(5, 2), Run(6, 3), Run(0, 258), Run(0, 259), Run(9, 260), Run(9, 1000)}},
        StreamCase{"a_run_after_a_piece_ending_in_its_value", {Pack({1, 2, 3, 4}), Run(4, 300), Pack({4, 4})}},
        StreamCase{"rows_short_and_long",
                   {Pack({1, 2, 3}), Rows(2, 0, 3), Rows(2, 1, 4), Rows(2, 100, 7), Rows(2, 257, 3), Rows(2, 258, 3),
                    Rows(2, 300, 9), Rows(1, 6144, 7)}},
        StreamCase{"rows_of_zeros_join_the_zeros_before", {Run(0, 10), Rows(0, 500, 5), Rows(0, 0, 2)}},
        // Matches reach back over the rows to the piece before.
        StreamCase{"a_piece_repeating_one_before",
                   {Pack(Patterned(3000, 41, 8)), Rows(2, 500, 4), Pack(Patterned(3000, 41, 8))}},
        // Equal bytes exactly 32768 apart are in reach, and the window's edge
        // falls inside a run kept just short of it, at it and just past it.
        StreamCase{"matches_a_whole_window_back", {Pack(Patterned(100000, 32768, 9))}},
        StreamCase{"pieces_around_runs_as_long_as_the_window",
                   {Pack(Patterned(3000, 1u << 30, 10)), Run(0, 32767), Pack(Patterned(3000, 1u << 30, 10)),
                    Run(0, 32768), Pack(Patterned(3000, 1u << 30, 10)), Rows(3, 32767, 1),
                    Pack(Patterned(3000, 1u << 30, 10))}},
        // Adler-32's sums for a run and for rows wrap round their modulus many times.
        StreamCase{"runs_and_rows_longer_than_adlers_modulus", {Run(255, 1000000), Rows(255, 70000, 20), Pack({1})}},
        StreamCase{"rows_longer_than_the_window", {Pack(Patterned(40000, 100, 4)), Rows(2, 40000, 3)}},
        StreamCase{"enlarged_rows",
                   {Pack(Patterned(6145, 32, 5)), Rows(2, 6144, 7), Pack(Patterned(6145, 32, 6)), Rows(2, 6144, 7),
                    Rows(0, 6144, 8), Pack(Patterned(6145, 32, 7)), Rows(2, 6144, 7)}}),
    [](const ::testing::TestParamInfo<StreamCase>& param) { return std::string(param.param.name); });

}  // namespace
