// Reading BMP files from small byte fixtures: the variants the reader takes,
// and one fault per case of the refusal table.
#include "BmpBytes.h"
#include "platform/Bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

// No two of these colours are equal, and red and blue mirror each other, so a wrong index or a
// swapped pair of channels shows in a comparison.
constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kGreen = RGBColor(0, 255, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);
constexpr TColor kGray = RGBColor(128, 128, 128);

// Every file loaded through here goes by the name "face.bmp". The bitmap passed in is returned, so
// that a call can stand inside another, as in Rows(Load(b, f)); the file bytes are gone by the
// time the tests look at the pixels.
Bitmap& Load(Bitmap& bitmap, const BmpBytes& file)
{
    const std::vector<std::uint8_t> bytes = file.Build();
    bitmap.LoadFromMemory(bytes.data(), bytes.size(), "face.bmp");
    return bitmap;
}

// The picture row by row, top row first.
std::vector<std::vector<TColor>> Rows(const Bitmap& bitmap)
{
    // Nested vectors compare sizes as well as colours, so a picture with a missing row or column
    // fails against the expected one too.
    std::vector<std::vector<TColor>> rows;
    for (int y = 0; y < bitmap.Height(); ++y) {
        rows.emplace_back();
        for (int x = 0; x < bitmap.Width(); ++x)
            rows.back().push_back(bitmap.Canvas().Pixels(x, y));
    }
    return rows;
}

// A 4-row, 3-column 8-bit picture whose every row has its own colour.
BmpBytes FourRows8()
{
    // Three pixels of one byte plus one byte of padding make a stored row of 4 bytes. The first
    // stored row holds index 3 (gray) and the last index 0 (red), so a positive height must show
    // red at the top.
    BmpBytes f;
    f.width = 3;
    f.height = 4;
    f.palette = {kRed, kGreen, kBlue, kGray};
    // Stored bottom-up: the first stored row is the bottom one. Rows pad to 4 bytes.
    f.pixels = {3, 3, 3, 0, 2, 2, 2, 0, 1, 1, 1, 0, 0, 0, 0, 0};
    return f;
}

using Picture = std::vector<std::vector<TColor>>;

TEST(BmpRead, bottom_up_rows_are_stored_bottom_first)
{
    Bitmap b;
    EXPECT_EQ(Rows(Load(b, FourRows8())),
              (Picture{{kRed, kRed, kRed}, {kGreen, kGreen, kGreen}, {kBlue, kBlue, kBlue}, {kGray, kGray, kGray}}));
    EXPECT_EQ(b.Format().bitCount, 8);
    // The file leaves colorsUsed at 0, so the count of four must come from elsewhere: the pixel
    // data starts at 14 + 40 + 16 = 70, which leaves room for exactly four entries of 4 bytes.
    EXPECT_EQ(b.Format().palette, (std::vector<TColor>{kRed, kGreen, kBlue, kGray}));
}

TEST(BmpRead, negative_height_stores_rows_top_first)
{
    BmpBytes f = FourRows8();
    // Only the sign changes; the stored bytes are those of the bottom-up test, so the same rows
    // come out in reverse order.
    f.height = -4;
    Bitmap b;
    EXPECT_EQ(Rows(Load(b, f)),
              (Picture{{kGray, kGray, kGray}, {kBlue, kBlue, kBlue}, {kGreen, kGreen, kGreen}, {kRed, kRed, kRed}}));
}

TEST(BmpRead, equal_colours_at_different_indices_read_equal)
{
    BmpBytes f;
    f.width = 2;
    f.height = 1;
    f.palette = {kBlue, kRed, kBlue};
    // Indices 0 and 2 both name blue. The canvas has to answer with colours, not indices, or the
    // two pixels would differ.
    f.pixels = {0, 2, 0, 0};
    Bitmap b;
    Load(b, f);
    EXPECT_EQ(b.Canvas().Pixels(0, 0), b.Canvas().Pixels(1, 0));
    EXPECT_EQ(b.Canvas().Pixels(0, 0), kBlue);
}

TEST(BmpRead, last_row_may_lack_its_padding)
{
    BmpBytes f = FourRows8();
    f.height = -4;
    // Of the 16 bytes 15 remain: the padding byte of the last stored row goes, its three pixels
    // stay. With rows top-down that row is y = 3, so pixel (2, 3) is the very last byte of the
    // file.
    f.pixels.resize(f.pixels.size() - 1);
    Bitmap b;
    EXPECT_EQ(Load(b, f).Canvas().Pixels(2, 3), kRed);
}

struct DecodeCase {
    const char* name;
    // Called inside the test, so listing the cases builds no files.
    std::function<BmpBytes()> file;
    Picture expected;
};

// Palettised depths pack pixels from the high bits of each byte down.
std::vector<DecodeCase> DecodeCases()
{
    return {
        {"pal1_crosses_a_byte",
         [] {
             BmpBytes f;
             f.width = 10;
             f.height = 1;
             f.bitCount = 1;
             f.palette = {kRed, kBlue};
             // The first byte gives 1 0 1 1 0 0 0 0 and the top two bits of the second give 0 1,
             // ten pixels in all. The other six bits and the two zero bytes pad the row to 4
             // bytes.
             f.pixels = {0b10110000, 0b01000000, 0, 0};
             return f;
         },
         {{kBlue, kRed, kBlue, kBlue, kRed, kRed, kRed, kRed, kRed, kBlue}}},
        {"pal2",
         [] {
             BmpBytes f;
             f.width = 5;
             f.height = 1;
             f.bitCount = 2;
             f.palette = {kRed, kGreen, kBlue, kGray};
             // Read from the top, two bits at a time: 0, 1, 2, 3 from the first byte, then 2 from
             // the second.
             f.pixels = {0b00011011, 0b10000000, 0, 0};
             return f;
         },
         {{kRed, kGreen, kBlue, kGray, kBlue}}},
        {"pal4_short_table",
         [] {
             BmpBytes f;
             f.width = 3;
             f.height = 1;
             f.bitCount = 4;
             // Four bits could index 16 colours, but the table holds only the three counted here.
             // Pixel bytes 0x21, 0x00 read as 2, 1, 0; the last nibble is padding.
             f.colorsUsed = 3;
             f.palette = {kRed, kGreen, kBlue};
             f.pixels = {0x21, 0x00, 0, 0};
             return f;
         },
         {{kBlue, kGreen, kRed}}},
        {"os2_core_header_3_byte_colours",
         [] {
             BmpBytes f;
             f.headerSize = 12;
             f.width = 2;
             f.height = 1;
             // The core header has no field for a colour count. This table is the full 256 entries
             // for 8 bits, at 3 bytes each, which puts the pixels at 14 + 12 + 768 = 794.
             f.palette.assign(256, kGray);
             f.palette[7] = kGreen;
             f.pixels = {7, 0, 0, 0};
             return f;
         },
         {{kGreen, kGray}}},
        {"os2_core_header_short_table_up_to_the_pixel_data",
         [] {
             BmpBytes f;
             f.headerSize = 12;
             f.width = 2;
             f.height = 1;
             // The pixels start at 14 + 12 + 6 = 32. A reader that took 256 entries for granted
             // would run through the pixels and past the end of the file.
             f.palette = {kRed, kBlue};  // the data offset follows two entries
             f.pixels = {1, 0, 0, 0};
             return f;
         },
         {{kBlue, kRed}}},
        {"os2_v2_16_byte_header",
         [] {
             BmpBytes f;
             // The size, width, height, planes and bit count fill exactly 16 bytes, so Build cuts
             // off the compression and every field after it. Palette entries still take 4 bytes,
             // as only a header of 12 has the short ones.
             f.headerSize = 16;
             f.width = 2;
             f.height = 1;
             f.palette.assign(256, kRed);
             f.palette[1] = kGreen;
             f.pixels = {1, 0, 0, 0};
             return f;
         },
         {{kGreen, kRed}}},
        {"gap_before_the_pixel_data",
         [] {
             BmpBytes f;
             f.width = 1;
             f.height = 1;
             f.colorsUsed = 2;
             f.palette = {kRed, kBlue};
             // The four 0xEE bytes are the gap. A reader that went on from the end of the palette
             // instead of using the data offset, 66, would meet index 238 in a table of two.
             f.pixels = {0xEE, 0xEE, 0xEE, 0xEE, 1, 0, 0, 0};
             f.dataOffset = 14 + 40 + 8 + 4;
             return f;
         },
         {{kBlue}}},
        {"rgb16_555_expands_to_the_nearest_8_bit_value",
         [] {
             BmpBytes f;
             f.width = 3;
             f.height = 1;
             // Words are little-endian, so 0xBF, 0x8C is 0x8CBF. A 5-bit value v becomes v * 255 /
             // 31, rounded: 3 gives 24.7, so 25, and 5 gives 41.1, so 41. Repeating the top bits
             // in the low ones would give 24 for 3, so this case tells the two methods apart.
             f.bitCount = 16;
             // 0x7FFF white; red 3, green 5, blue 31; the top bit is unused.
             f.pixels = {0xFF, 0x7F, 0xBF, 0x8C, 0, 0, 0, 0};
             return f;
         },
         {{RGBColor(255, 255, 255), RGBColor(25, 41, 255), clBlack}}},
        {"rgb16_565_bitfields",
         [] {
             BmpBytes f;
             f.width = 2;
             f.height = 1;
             f.bitCount = 16;
             f.compression = 3;
             // The first word is 0xF961. Green has 6 bits, so 11 * 255 / 63 = 44.5 rounds to 45,
             // while blue has 5, so 1 * 255 / 31 = 8.2 rounds to 8.
             f.masks = {0xF800, 0x07E0, 0x001F};
             // green 11 of 63 reads 45; red 31; blue 1 reads 8.
             f.pixels = {0x61, 0xF9, 0xE0, 0x07};
             return f;
         },
         {{RGBColor(255, 45, 8), RGBColor(0, 255, 0)}}},
        {"rgb24",
         [] {
             BmpBytes f;
             f.width = 2;
             f.height = 1;
             f.bitCount = 24;
             // Each pixel is stored blue, green, red, and the 6 bytes of the row are padded to 8.
             f.pixels = {1, 2, 3, 4, 5, 6, 0, 0};
             return f;
         },
         {{RGBColor(3, 2, 1), RGBColor(6, 5, 4)}}},
        {"rgb32_ignores_the_fourth_byte",
         [] {
             BmpBytes f;
             f.width = 1;
             f.height = 1;
             f.bitCount = 32;
             f.pixels = {1, 2, 3, 0xFF};
             return f;
         },
         {{RGBColor(3, 2, 1)}}},
        {"rgb32_bitfields_in_an_unusual_order",
         [] {
             BmpBytes f;
             f.width = 1;
             f.height = 1;
             f.bitCount = 32;
             f.compression = 3;
             // The pixel is 0x76543210. Red takes the top byte, 0x76; green takes bits 4 to 11,
             // 0x21, which straddle two bytes; blue takes 0x54. Reading whole bytes in place of
             // shifted masks would get green wrong.
             f.masks = {0xFF000000, 0x00000FF0, 0x00FF0000};
             f.pixels = {0x10, 0x32, 0x54, 0x76};
             return f;
         },
         {{RGBColor(0x76, 0x21, 0x54)}}},
        {"v4_header_with_alpha_mask_drops_alpha",
         [] {
             BmpBytes f;
             f.headerSize = 108;
             f.width = 1;
             f.height = 1;
             f.bitCount = 32;
             f.compression = 3;
             // The fourth mask is alpha. The pixel's alpha byte is 0, yet its colour must come out
             // in full, neither blanked nor blended.
             f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
             f.pixels = {0x30, 0x20, 0x10, 0x00};
             return f;
         },
         {{RGBColor(0x10, 0x20, 0x30)}}},
        {"v2_52_byte_header_holds_the_masks",
         [] {
             BmpBytes f;
             f.headerSize = 52;
             f.width = 1;
             f.height = 1;
             f.bitCount = 16;
             f.compression = 3;
             // Build puts four masks into any header of 52 bytes or more and then cuts it to size,
             // so here the fourth falls away. The pixel is 0x0FF0: red, in the lowest nibble, is
             // 0, and green and blue are 15 of 15, which is 255.
             f.masks = {0x000F, 0x00F0, 0x0F00};
             f.pixels = {0xF0, 0x0F, 0, 0};
             return f;
         },
         {{RGBColor(0, 255, 255)}}},
        {"alphabitfields_after_a_40_byte_header",
         [] {
             BmpBytes f;
             f.width = 1;
             f.height = 1;
             f.bitCount = 16;
             f.compression = 6;
             // With this compression four masks follow the header, not three, so the pixels start
             // at 14 + 40 + 16 = 70. The pixel 0x035A gives nibbles 3, 5 and A, which widen to
             // 0x33, 0x55 and 0xAA.
             f.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
             f.pixels = {0x5A, 0x03, 0, 0};
             return f;
         },
         {{RGBColor(0x33, 0x55, 0xAA)}}},
        {"rle8_runs_literals_delta_and_early_end",
         [] {
             BmpBytes f;
             f.width = 5;
             f.height = 3;
             f.compression = 1;
             f.palette = {kGray, kRed, kGreen, kBlue};
             // Pixels that no run reaches show palette entry 0, here gray: the whole middle row,
             // which the delta jumps over, and columns 0 and 4 of the top row.
             f.pixels = {
                 2, 1, 0, 3, 2, 3, 2, 0,  // bottom row: red red, literal green blue green (padded)
                 0, 0,                    // end of line
                 0, 2, 1, 1,              // delta: one right, one up (to the top row)
                 3, 3,                    // blue blue blue at columns 1 to 3
                 0, 1,                    // end of picture
             };
             return f;
         },
         {{kGray, kBlue, kBlue, kBlue, kGray},
          {kGray, kGray, kGray, kGray, kGray},
          {kRed, kRed, kGreen, kBlue, kGreen}}},
        {"rle4_runs_alternate_nibbles_and_odd_literals",
         [] {
             BmpBytes f;
             f.width = 7;
             f.height = 1;
             f.bitCount = 4;
             f.compression = 2;
             f.palette = {kGray, kRed, kGreen, kBlue};
             // A run byte of 0x12 alternates its nibbles: 1, 2, 1, 2. The literal takes 3, 1 and 2
             // from its two bytes and ignores the last nibble. Together they fill the row of 7
             // exactly.
             f.pixels = {
                 4, 0x12,              // red green red green
                 0, 3,    0x31, 0x20,  // literal of 3: blue red green, padded to 16 bits
                 0, 1,
             };
             return f;
         },
         {{kRed, kGreen, kRed, kGreen, kBlue, kRed, kGreen}}},
        {"os2_rle24_runs_literals_and_skipped_pixels_black",
         [] {
             BmpBytes f;
             f.headerSize = 64;
             f.width = 5;
             f.height = 2;
             f.bitCount = 24;
             // In a 64-byte header the value 4 means RLE24; in a 40-byte one it means JPEG, as a
             // refusal case below shows. The header size has to be known before the compression
             // can be read.
             f.compression = 4;
             // There is no palette to give a colour to unwritten pixels, so the four that follow
             // the single blue one in the top row are expected black. The literal's 9 colour bytes
             // take one more byte to reach an even count.
             f.pixels = {
                 2, 0x30, 0x20, 0x10,                          // a run of two pixels, blue green red
                 0, 3,    1,    2,    3, 4, 5, 6, 7, 8, 9, 0,  // a literal of three, padded to 16 bits
                 0, 0,                                         // end of line
                 1, 0xFF, 0,    0,                             // one blue pixel
                 0, 1,                                         // end of picture
             };
             return f;
         },
         {{kBlue, clBlack, clBlack, clBlack, clBlack},
          {RGBColor(0x10, 0x20, 0x30), RGBColor(0x10, 0x20, 0x30), RGBColor(3, 2, 1), RGBColor(6, 5, 4),
           RGBColor(9, 8, 7)}}},
        {"rle8_data_may_end_after_the_last_row",
         [] {
             BmpBytes f;
             f.width = 1;
             f.height = 1;
             f.compression = 1;
             f.palette = {kGray, kRed};
             // One pixel fills the only row, then comes an end of line and no end-of-picture mark.
             // This must load, whereas data that stops partway through a row is refused as
             // truncated.
             f.pixels = {1, 1, 0, 0};
             return f;
         },
         {{kRed}}},
    };
}

class Decodes : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decodes, to_the_expected_picture)
{
    Bitmap b;
    EXPECT_EQ(Rows(Load(b, GetParam().file())), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(BmpRead, Decodes, ::testing::ValuesIn(DecodeCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// --- Refusals: one fault each -----------------------------------------------

struct FaultCase {
    const char* name;
    // The tests take the message and the fault from the first thing the reader objects to, so a
    // second fault in the same file could hide the one meant.
    std::function<BmpBytes()> file;
    BmpFault fault;
    const char* says;  // a part of the message after "face.bmp: "
};

// The base for most refusals. Rows are 4 bytes without padding and the pixels start at 14 + 40 + 8
// = 62, and the cuts and offsets in the cases below are worked out from those numbers. Changing
// the size or the palette here shifts them all.
BmpBytes Plain8()
{
    BmpBytes f;
    f.width = 4;
    f.height = 40;
    f.palette = {kRed, kGreen};
    f.pixels.assign(std::size_t{4} * 40, 1);
    return f;
}

// The masks lie at bytes 54 to 65, right behind the 40-byte header. Both pixels are zero, so they
// lie inside any masks given.
BmpBytes Masked16(std::vector<std::uint32_t> masks)
{
    BmpBytes f;
    f.width = 2;
    f.height = 1;
    f.bitCount = 16;
    f.compression = 3;
    f.masks = std::move(masks);
    f.pixels = {0, 0, 0, 0};
    return f;
}

// The messages count rows in stored order from 1, so "row 1 of 2" is the bottom row. The palette
// has two entries, which makes 0 and 1 the only valid indices in the data.
BmpBytes Rle8(std::vector<std::uint8_t> data, std::int32_t width = 4, std::int32_t height = 2)
{
    BmpBytes f;
    f.width = width;
    f.height = height;
    f.compression = 1;
    f.palette = {kRed, kGreen};
    f.pixels = std::move(data);
    return f;
}

// Wraps a maker and one change to its result as a file function. Both are captured by value, so
// the function outlives this call, and each run starts from a fresh file. The maker must be a
// plain function without parameters; cases based on Masked16 or Rle8 use their own lambdas.
template <class Change>
std::function<BmpBytes()> With(BmpBytes (*make)(), Change change)
{
    return [make, change] {
        BmpBytes f = make();
        change(f);
        return f;
    };
}

std::vector<FaultCase> FaultCases()
{
    using F = BmpFault;
    // Two cases need some arithmetic. The pixel cut keeps 62 bytes, 11 whole rows and 2 bytes
    // more, so row 12 is the broken one. The bad index sits at 4 * 39 + 2, column 2 of the last
    // stored row; rows are bottom-up, so the message calls it pixel (2, 0).
    return {
        {"empty_file", With(Plain8, [](BmpBytes& f) { f.cutTo = 0; }), F::Truncated,
         "the file ends inside the file header"},
        {"truncated_file_header", With(Plain8, [](BmpBytes& f) { f.cutTo = 10; }), F::Truncated,
         "the file ends inside the file header"},
        {"truncated_info_header", With(Plain8, [](BmpBytes& f) { f.cutTo = 14 + 20; }), F::Truncated,
         "the file ends inside the info header"},
        {"truncated_colour_table", With(Plain8, [](BmpBytes& f) { f.cutTo = 14 + 40 + 6; }), F::Truncated,
         "the file ends inside the colour table"},
        {"truncated_pixels", With(Plain8, [](BmpBytes& f) { f.cutTo = 14 + 40 + 8 + 4 * 11 + 2; }), F::Truncated,
         "the file ends inside the pixel data (row 12 of 40)"},
        {"zero_width", With(Plain8, [](BmpBytes& f) { f.width = 0; }), F::Invalid, "the width is 0"},
        {"negative_width", With(Plain8, [](BmpBytes& f) { f.width = -4; }), F::Invalid, "the width is -4"},
        {"zero_height", With(Plain8, [](BmpBytes& f) { f.height = 0; }), F::Invalid, "the height is 0"},
        {"height_int32_min", With(Plain8, [](BmpBytes& f) { f.height = INT32_MIN; }), F::Invalid,
         "the height is -2147483648"},
        {"unknown_header_size_66", With(Plain8, [](BmpBytes& f) { f.headerSize = 66; }), F::Unsupported,
         "the info header is 66 bytes long"},
        {"unknown_header_size_13", With(Plain8, [](BmpBytes& f) { f.headerSize = 13; }), F::Unsupported,
         "the info header is 13 bytes long"},
        {"header_size_past_the_end",
         With(Plain8,
              [](BmpBytes& f) {
                  // A header of 124 bytes is a known size, so the fault is the missing bytes and
                  // not the variant: it would end at byte 138, but the file stops at 114.
                  f.headerSize = 124;
                  f.cutTo = 14 + 100;
              }),
         F::Truncated, "the file ends inside the info header"},
        {"bit_count_0", With(Plain8, [](BmpBytes& f) { f.bitCount = 0; }), F::Invalid,
         "0 bits per pixel is not a BMP pixel depth"},
        {"bit_count_3", With(Plain8, [](BmpBytes& f) { f.bitCount = 3; }), F::Invalid,
         "3 bits per pixel is not a BMP pixel depth"},
        {"bit_count_64", With(Plain8, [](BmpBytes& f) { f.bitCount = 64; }), F::Unsupported, "64 bits per pixel"},
        {"planes_2", With(Plain8, [](BmpBytes& f) { f.planes = 2; }), F::Invalid, "the plane count is 2"},
        {"palette_index_past_the_palette", With(Plain8, [](BmpBytes& f) { f.pixels[4 * 39 + 2] = 5; }), F::Invalid,
         "pixel (2, 0) uses colour 5, but the colour table has only 2 entries"},
        {"colour_count_above_2_to_the_bits",
         With(Plain8,
              [](BmpBytes& f) {
                  // One bit can only tell two colours apart, so a count of three is a
                  // contradiction even though the table is really there.
                  f.bitCount = 1;
                  f.colorsUsed = 3;
                  f.palette = {kRed, kGreen, kBlue};
              }),
         F::Invalid, "the colour table claims 3 colours, more than the 2"},
        {"colour_table_runs_into_the_pixels",
         With(Plain8,
              [](BmpBytes& f) {
                  // Two entries end at byte 62, but the pixels are said to start at 58. The count
                  // has to be stated: left at 0, it would not contradict the offset.
                  f.colorsUsed = 2;
                  f.dataOffset = 14 + 40 + 4;
              }),
         F::Invalid, "the colour table of 2 entries runs into the pixel data"},
        {"no_room_for_a_colour_table", With(Plain8, [](BmpBytes& f) { f.palette.clear(); }), F::Invalid,
         "no colour table"},
        {"pixel_data_offset_past_the_end",
         With(Plain8,
              [](BmpBytes& f) {
                  f.colorsUsed = 2;
                  f.dataOffset = 100000;
              }),
         F::Truncated, "the file ends before the pixel data, which would start at byte 100000"},
        {"pixel_data_offset_inside_the_headers", With(Plain8, [](BmpBytes& f) { f.dataOffset = 20; }), F::Invalid,
         "inside the headers"},
        {"dimensions_overflow_32_bits",
         With(Plain8,
              [](BmpBytes& f) {
                  // In 32 bits the size would wrap: 0x7FFFFFFF squared, times 4 bytes, leaves just
                  // 4. The multiplication must therefore be done wider, or the sides checked
                  // first.
                  f.width = 0x7FFFFFFF;
                  f.height = 0x7FFFFFFF;
                  f.bitCount = 32;
              }),
         F::Unsupported, "2147483647 x 2147483647 pixels"},
        {"over_256_mib_of_pixels",
         With(Plain8,
              [](BmpBytes& f) {
                  // Each side is exactly at the limit of 32768, so it is the amount of pixels, 2
                  // to the power 30, that must cause the refusal.
                  f.width = 32768;
                  f.height = 32768;
              }),
         F::Unsupported, "256 MiB"},
        {"side_over_32768",
         With(Plain8,
              [](BmpBytes& f) {
                  // One pixel over the side limit, and with a single row far below the limit on
                  // pixel memory, so only the side check can refuse it.
                  f.width = 32769;
                  f.height = 1;
              }),
         F::Unsupported, "32768 pixels a side"},
        {"jpeg_pixel_data",
         With(Plain8,
              [](BmpBytes& f) {
                  // A depth of 0 is refused as Invalid on its own, as bit_count_0 shows. To report
                  // Unsupported here, the reader must look at the compression before it judges the
                  // depth; the PNG case below relies on the same order.
                  f.compression = 4;
                  f.bitCount = 0;
              }),
         F::Unsupported, "JPEG"},
        {"png_pixel_data",
         With(Plain8,
              [](BmpBytes& f) {
                  f.compression = 5;
                  f.bitCount = 0;
              }),
         F::Unsupported, "PNG"},
        {"unknown_compression", With(Plain8, [](BmpBytes& f) { f.compression = 9; }), F::Invalid,
         "unknown compression method 9"},
        {"os2_huffman",
         With(Plain8,
              [](BmpBytes& f) {
                  // The value 3 means Huffman in a 64-byte header and bit-field masks in a 40-byte
                  // one, so the header size decides here too.
                  f.headerSize = 64;
                  f.compression = 3;
                  f.bitCount = 1;
              }),
         F::Unsupported, "Huffman"},
        {"embedded_colour_profile",
         With(Plain8,
              [](BmpBytes& f) {
                  // Build writes colorSpace only into headers of 108 bytes or more, so the header
                  // size has to change along with it.
                  f.headerSize = 124;
                  f.colorSpace = 0x4D424544;
              }),
         F::Unsupported, "ICC colour profile"},
        {"bitfields_with_24_bits",
         [] {
             auto f = Masked16({0xFF, 0xFF00, 0xFF0000});
             f.bitCount = 24;
             return f;
         },
         F::Invalid, "bit-field masks with 24 bits per pixel"},
        {"zero_green_mask",
         [] {
             return Masked16({0xF800, 0, 0x001F});
         },
         F::Invalid, "the green mask is zero"},
        {"all_masks_zero",
         [] {
             // Red is named because the masks are checked in the order red, green, blue; the case
             // above has a good red mask and so reaches green.
             return Masked16({0, 0, 0});
         },
         F::Invalid, "the red mask is zero"},
        {"overlapping_masks",
         [] {
             // The two masks share bit 11, 0x0800. Green and blue stay apart, so only the first
             // pair can be reported.
             return Masked16({0xF800, 0x0FE0, 0x001F});
         },
         F::Invalid, "the red and green masks overlap"},
        {"mask_past_the_pixel",
         [] {
             // The mask starts at bit 16, the first one beyond a 16-bit pixel.
             return Masked16({0x1F0000, 0x07E0, 0x001F});
         },
         F::Invalid, "the red mask 0x1F0000 reaches past the 16 bits of a pixel"},
        {"mask_not_one_run",
         [] {
             // Bit 0 stands apart from bits 11 to 15. Blue gives up its own bit 0 here, 0x001E in
             // place of 0x001F, or the overlap of red and blue would be a second fault.
             return Masked16({0xF801, 0x07E0, 0x001E});
         },
         F::Unsupported, "the red mask 0xF801 is not one run of bits"},
        {"truncated_masks",
         [] {
             auto f = Masked16({0xF800, 0x07E0, 0x001F});
             // The cut falls 6 bytes into the 12 bytes of masks, in the middle of the green one.
             f.cutTo = 14 + 40 + 6;
             return f;
         },
         F::Truncated, "the file ends inside the colour masks"},
        {"rle8_run_past_the_row_end",
         [] {
             return Rle8({5, 1, 0, 1});
         },
         F::Invalid, "a run of 5 pixels at column 0 in row 1 of 2 passes the end of the row"},
        {"rle8_literal_past_the_row_end",
         [] {
             // The run of 2 leaves the column at 2, and 2 + 3 passes the width of 4. The zero
             // after the three literal bytes pads them to an even count.
             return Rle8({2, 1, 0, 3, 1, 1, 1, 0, 0, 1});
         },
         F::Invalid, "a literal run of 3 pixels at column 2 in row 1 of 2 passes the end of the row"},
        {"rle8_delta_past_the_right_edge",
         [] {
             return Rle8({0, 2, 5, 0, 0, 1});
         },
         F::Invalid, "a delta of (5, 0) at column 0 in row 1 of 2 moves past the picture"},
        {"rle8_delta_past_the_top",
         [] {
             // The row would go from 1 to 3 in a picture of 2 rows. The column does not move, so
             // this is purely the vertical check.
             return Rle8({0, 2, 0, 2, 0, 1});
         },
         F::Invalid, "a delta of (0, 2) at column 0 in row 1 of 2 moves past the picture"},
        {"rle8_data_ends_without_end_mark",
         [] {
             // The first row is filled and closed; the second gets 2 of its 4 pixels and then the
             // data stops, which is why row 2 is named.
             return Rle8({4, 1, 0, 0, 2, 1});
         },
         F::Truncated, "the file ends inside the pixel data (row 2 of 2)"},
        {"rle8_index_past_the_palette",
         [] {
             // The run is in the first stored row, which in a bottom-up picture of height 2 is y =
             // 1.
             return Rle8({1, 7, 0, 1});
         },
         F::Invalid, "pixel (0, 1) uses colour 7"},
        {"rle4_run_past_the_row_end",
         [] {
             auto f = Rle8({5, 0x11, 0, 1});
             f.bitCount = 4;
             f.compression = 2;
             return f;
         },
         F::Invalid, "a run of 5 pixels"},
        {"rle24_literal_past_the_row_end",
         [] {
             // Both the header size and the compression are needed to select RLE24. The palette
             // goes because 24-bit pixels carry their own colours.
             auto f = Rle8({0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1}, 2, 1);
             f.headerSize = 64;
             f.bitCount = 24;
             f.compression = 4;
             f.palette.clear();
             return f;
         },
         F::Invalid, "a literal run of 3 pixels at column 0 in row 1 of 1 passes the end of the row"},
        {"rle24_run_cut_short",
         [] {
             // A run in RLE24 needs three colour bytes after its count, and only one is there.
             auto f = Rle8({1, 0xFF}, 2, 1);
             f.headerSize = 64;
             f.bitCount = 24;
             f.compression = 4;
             f.palette.clear();
             return f;
         },
         F::Truncated, "the file ends inside the pixel data (row 1 of 1)"},
        {"rle8_with_4_bits",
         [] {
             auto f = Rle8({0, 1});
             f.bitCount = 4;
             return f;
         },
         F::Invalid, "RLE8 compression with 4 bits per pixel"},
        {"rle_top_down",
         [] {
             auto f = Rle8({0, 1});
             f.height = -2;
             return f;
         },
         F::Invalid, "a compressed picture cannot have its rows top-down"},
    };
}

class Refuses : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Refuses, with_a_message_naming_the_file_and_leaves_the_bitmap_unchanged)
{
    // The bitmap starts with a size, depth and palette of its own and one painted pixel, so that
    // anything a refused load overwrites shows up in the checks at the end.
    Bitmap bitmap;
    bitmap.Create(3, 2, PixelFormat{4, {kRed, kBlue}});
    bitmap.Canvas().Pixels(1, 1, kBlue);
    // A copy taken before the load; a reference would change along with the bitmap and compare
    // equal to itself.
    const std::vector<TColor> before = bitmap.Pixels();

    const std::vector<std::uint8_t> bytes = GetParam().file().Build();
    try {
        bitmap.LoadFromMemory(bytes.data(), bytes.size(), "face.bmp");
        // FAIL leaves the test at once, so the checks after the try block run only when the load
        // was refused.
        FAIL() << "loaded";
    } catch (const BmpError& e) {
        const std::string message = e.what();
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(message.rfind("face.bmp: ", 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
        EXPECT_EQ(e.Fault(), GetParam().fault) << message;
    }
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.Format(), (PixelFormat{4, {kRed, kBlue}}));
    EXPECT_EQ(bitmap.Pixels(), before);
}

INSTANTIATE_TEST_SUITE_P(BmpRead, Refuses, ::testing::ValuesIn(FaultCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Decoder caps other than the default ones, as the fuzz targets set theirs:
// a picture over them is refused from its headers, whatever its data.
struct CapsCase {
    const char* name;
    // A function, so that the file on disk is read while the test runs and not while the cases are
    // listed.
    std::function<std::vector<std::uint8_t>()> bytes;
    DecoderCaps caps;
    const char* refusal;  // after "face.bmp: unsupported BMP file: "; nullptr: it loads
};

// These bytes come from the bitmap's own writer and not from BmpBytes, so the at_both_caps case is
// also a small round trip.
std::vector<std::uint8_t> Blank(int width, int height)
{
    Bitmap b;
    b.Create(width, height);
    return b.SaveToMemory();
}

// 174 bytes of RLE4 that claim 4223 x 10560 pixels (see tests/data/hostile).
std::vector<std::uint8_t> TallRle4()
{
    // If the file cannot be opened the result is an empty vector, not an error; the check for 174
    // bytes further down is what catches that.
    std::ifstream in(std::string(PONYARAN_TEST_DATA) + "/hostile/rle4_tall.bmp", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UnderCaps : public ::testing::TestWithParam<CapsCase> {};

TEST_P(UnderCaps, a_picture_over_them_is_refused_naming_its_size)
{
    const CapsCase& c = GetParam();
    const std::vector<std::uint8_t> bytes = c.bytes();
    Bitmap bitmap;
    bitmap.Create(2, 1);
    try {
        bitmap.LoadFromMemory(bytes.data(), bytes.size(), "face.bmp", c.caps);
        EXPECT_EQ(c.refusal, nullptr) << "loaded";
        // ReadBmpSize must agree with the full load on the size.
        const BmpSize size = ReadBmpSize(bytes.data(), bytes.size(), "face.bmp");
        EXPECT_EQ(bitmap.Width(), size.width);
        EXPECT_EQ(bitmap.Height(), size.height);
    } catch (const BmpError& e) {
        // This has to be an ASSERT: the next line appends refusal to a string, which is undefined
        // for a null pointer.
        ASSERT_NE(c.refusal, nullptr) << e.what();
        EXPECT_EQ(std::string(e.what()), std::string("face.bmp: unsupported BMP file: ") + c.refusal);
        EXPECT_EQ(e.Fault(), BmpFault::Unsupported);
        EXPECT_EQ(bitmap.Width(), 2);
    }
}

// At most 4 pixels a side and 12 pixels in all. A pixel counts as 4 bytes in the messages, so 12
// pixels appear there as 48 bytes.
constexpr DecoderCaps kSmallCaps{4, 12};

// Each case over the caps breaks just one. 4 x 3 is exactly 12 pixels and loads; 5 x 1 has few
// pixels but too long a side; 4 x 4 has allowed sides but 16 pixels. The tall file claims
// 44,594,880 pixels against 4,194,304, with both sides under 32768.
INSTANTIATE_TEST_SUITE_P(
    BmpRead, UnderCaps,
    ::testing::Values(CapsCase{"at_both_caps", [] { return Blank(4, 3); }, kSmallCaps, nullptr},
                      CapsCase{"a_side_over", [] { return Blank(5, 1); }, kSmallCaps,
                               "the picture is 5 x 1 pixels, over the 4 pixels a side that can be loaded"},
                      CapsCase{"more_pixels", [] { return Blank(4, 4); }, kSmallCaps,
                               "the picture is 4 x 4 pixels, over the 48 bytes of pixels that can be loaded"},
                      CapsCase{"tall_rle4_under_4_mi_pixels", TallRle4, DecoderCaps{32768, std::uint64_t{4} << 20},
                               "the picture is 4223 x 10560 pixels, over the 16 MiB of pixels that can be loaded"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(BmpRead, the_tall_rle4_file_claims_44_mi_pixels_within_the_default_caps)
{
    const std::vector<std::uint8_t> bytes = TallRle4();
    ASSERT_EQ(bytes.size(), 174u);
    const BmpSize size = ReadBmpSize(bytes.data(), bytes.size(), "tall.bmp");
    EXPECT_EQ(size.width, 4223);
    EXPECT_EQ(size.height, 10560);
    // An empty string means no objection. At 4 bytes a pixel the claim comes to about 170 MiB,
    // below the default 256 MiB, so only tighter caps turn this file away by its size.
    EXPECT_EQ(DecoderCaps{}.Refusal(size.width, size.height), "");
}

TEST(BmpRead, bad_signature_is_invalid)
{
    std::vector<std::uint8_t> bytes = Plain8().Build();
    // BmpBytes has no field for the signature, so it is overwritten in the finished bytes.
    bytes[0] = 'P';
    bytes[1] = 'K';
    Bitmap b;
    try {
        b.LoadFromMemory(bytes.data(), bytes.size(), "face.bmp");
        FAIL() << "loaded";
    } catch (const BmpError& e) {
        EXPECT_EQ(e.Fault(), BmpFault::Invalid);
        EXPECT_EQ(std::string(e.what()), "face.bmp: not a valid BMP file: the file does not start with the BMP "
                                         "signature \"BM\"");
    }
}

TEST(BmpRead, missing_file_is_unreadable_with_the_system_reason)
{
    Bitmap b;
    try {
        b.LoadFromFile("/nonexistent-folder/face.bmp");
        FAIL() << "loaded";
    } catch (const BmpError& e) {
        EXPECT_EQ(e.Fault(), BmpFault::Unreadable);
        // The whole text is compared, so the reason depends on how the system words a missing
        // file.
        EXPECT_EQ(std::string(e.what()),
                  "/nonexistent-folder/face.bmp: cannot open the file: No such file or directory");
    }
}

TEST(BmpRead, a_folder_is_unreadable)
{
    Bitmap b;
    try {
        b.LoadFromFile("/tmp");
        FAIL() << "loaded";
    } catch (const BmpError& e) {
        EXPECT_EQ(e.Fault(), BmpFault::Unreadable);
        // Only the file name in front is checked, not the reason: on Linux a folder may open for
        // reading and fail at the first read, so the wording depends on where it is noticed.
        EXPECT_EQ(std::string(e.what()).rfind("/tmp: ", 0), 0u) << e.what();
    }
}

TEST(BmpRead, a_null_buffer_is_an_empty_file)
{
    Bitmap b;
    // Null with length 0 must lead to an ordinary refusal, without the pointer being read.
    EXPECT_THROW(b.LoadFromMemory(nullptr, 0, "face.bmp"), BmpError);
}

}  // namespace
