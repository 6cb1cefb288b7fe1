// The in-memory bitmap: what a write keeps in each format, the canvas, and
// Create's checks.
#include "platform/Bitmap.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Returns the bytes of the whole file. A file that cannot be opened gives an empty vector rather
// than an exception, so the caller's comparison is what fails.
std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    // Binary mode and the unformatted stream iterators keep every byte as it stands. Formatted
    // reading would skip bytes that look like white space, and pixel data may hold such bytes.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kGreen = RGBColor(0, 255, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);

// One colour written to a bitmap of `format` and the colour that must be read back. `kept` has
// byte 3 clear, also where `written` sets it.
struct KeptCase {
    // Becomes the end of the test's name, so it must be unique in its list and hold only letters,
    // digits and underscores.
    const char* name;
    PixelFormat format;
    TColor written;
    TColor kept;
};

// The nearest entry is the one with the least sum of squared channel differences. For (20, 200,
// 90) that is 11525 to green, 67625 to blue and 103325 to red, so green is kept.
std::vector<KeptCase> KeptCases()
{
    const std::vector<TColor> rgb = {kRed, kGreen, kBlue};
    return {
        {"palette_exact_entry", {8, rgb}, kGreen, kGreen},
        {"palette_nearest_entry", {8, rgb}, RGBColor(20, 200, 90), kGreen},
        // (128, 0, 128) lies as near to red as to blue: the lower index wins.
        {"palette_tie_takes_lowest_index", {8, rgb}, RGBColor(128, 0, 128), kRed},
        {"palette_duplicate_entries", {4, {kBlue, kRed, kBlue}}, RGBColor(0, 10, 250), kBlue},
        {"palette_ignores_byte_3", {1, {clBlack, clWhite}}, 0xFF000000 | RGBColor(200, 200, 200), clWhite},
        // 5-5-5: (100, 200, 50) keeps 12, 25, 6 of 31, read back as 99, 206, 49.
        {"rgb16_555_cuts_each_channel", {16, {}}, RGBColor(100, 200, 50), RGBColor(99, 206, 49)},
        {"rgb16_555_keeps_white", {16, {}}, clWhite, clWhite},
        {"rgb16_555_drops_values_under_one_step", {16, {}}, RGBColor(7, 7, 7), clBlack},
        // 5-6-5: green keeps 50 of 63, read back as 202.
        {"rgb16_565", {16, {}, 0xF800, 0x07E0, 0x001F}, RGBColor(100, 200, 50), RGBColor(99, 202, 49)},
        // 2-3-1: red keeps 1 of 3, green 6 of 7, blue 0 of 1.
        {"rgb16_231", {16, {}, 0x30, 0x0E, 0x01}, RGBColor(100, 200, 127), RGBColor(85, 219, 0)},
        {"rgb24_keeps_every_colour", {24, {}}, RGBColor(1, 2, 3), RGBColor(1, 2, 3)},
        {"rgb32_keeps_every_colour", {32, {}}, RGBColor(1, 2, 3), RGBColor(1, 2, 3)},
        {"rgb32_wide_channels_keep_every_colour",
         {32, {}, 0xFFE00000, 0x001FFC00, 0x000003FF},
         RGBColor(1, 254, 3),
         RGBColor(1, 254, 3)},
        {"rgb24_drops_byte_3", {24, {}}, 0xAB000000 | RGBColor(1, 2, 3), RGBColor(1, 2, 3)},
    };
}

class Kept : public ::testing::TestWithParam<KeptCase> {};

// Asks the format alone, without a bitmap. The tests below use Representable as their reference,
// so this one ties it to colours worked out by hand.
TEST_P(Kept, representable_gives_the_documented_colour)
{
    EXPECT_EQ(GetParam().format.Representable(GetParam().written), GetParam().kept);
}

// Pixel (0, 0) gets a single write and the fill covers columns 1 and 2 of both rows, so the two
// ways of writing stand side by side in one bitmap.
TEST_P(Kept, pixel_write_and_fill_store_the_same_colour)
{
    Bitmap b;
    b.Create(3, 2, GetParam().format);
    b.Canvas().Pixels(0, 0, GetParam().written);
    b.Canvas().Brush.Color = GetParam().written;
    b.Canvas().FillRect({1, 0, 3, 2});
    EXPECT_EQ(b.Canvas().Pixels(0, 0), GetParam().kept);
    EXPECT_EQ(b.Canvas().Pixels(1, 0), GetParam().kept);
    EXPECT_EQ(b.Canvas().Pixels(2, 1), GetParam().kept);
    // Neither write reaches this pixel, so it still holds what Create left: black as the format
    // can show it. In a table of red, green and blue, black lies 255 * 255 from each entry, and
    // the tie gives index 0, red.
    EXPECT_EQ(b.Canvas().Pixels(0, 1), GetParam().format.Representable(clBlack));
}

// Sends the same sequence of points and colours through single writes and through one PixelsEach
// call, then compares the two bitmaps.
TEST_P(Kept, pixels_each_stores_what_single_writes_store)
{
    // Inside, on every edge, and just outside (negative, and at width and
    // height), with byte 3 set; a later write to a pixel wins.
    const std::vector<std::pair<int, int>> points = {{0, 0}, {2, 1},      {-1, 0}, {0, -1}, {3, 0},
                                                     {0, 2}, {-70000, 1}, {1, 1},  {1, 1}};
    Bitmap one;
    Bitmap many;
    one.Create(3, 2, GetParam().format);
    many.Create(3, 2, GetParam().format);
    TColor color = 0xAB000000 | GetParam().written;
    // The exclusive-or flips between two colours at every point, those outside included. The two
    // writes to (1, 1) are the eighth and ninth, so they carry different colours, and a wrong
    // order would show wherever the format can tell the two apart.
    for (const auto& [x, y] : points)
        one.Canvas().Pixels(x, y, color ^= 0x00101010);
    // The colour starts again from the same value, so that each point gets the same colour as in
    // the first loop.
    color = 0xAB000000 | GetParam().written;
    many.Canvas().PixelsEach([&](auto put) {
        for (const auto& [x, y] : points)
            put(x, y, color ^= 0x00101010);
    });
    EXPECT_EQ(many.Pixels(), one.Pixels());
    // Pixels compares colours only. The file's bytes also show which palette index was stored,
    // which matters where a table holds one colour twice, as blue at 0 and 2.
    EXPECT_EQ(many.SaveToMemory(), one.SaveToMemory());
}

// Reading a pixel and writing it back must not drift. In 5-5-5, (100, 200, 50) becomes (99, 206,
// 49), whose channels cut to 12, 25 and 6 again and so give the same colour.
TEST_P(Kept, keeping_a_kept_colour_changes_nothing)
{
    const TColor once = GetParam().format.Representable(GetParam().written);
    EXPECT_EQ(GetParam().format.Representable(once), once);
}

INSTANTIATE_TEST_SUITE_P(Formats, Kept, ::testing::ValuesIn(KeptCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Every 16-bit pixel value, read and written again, is the same value: the
// cut-and-expand rule is stable for every mask width from 1 to 8 bits.
// A fill of whole rows leaves alone the rows that it filled before and that
// nothing has written since, and the writer stores those rows from the fill's
// value, or leaves them as a kept buffer holds them: whatever writes come
// between, the pixels and the file's bytes are those of a bitmap that holds
// the same pixels and was never filled.
struct FilledRowsCase {
    const char* name;
    PixelFormat format;
};

class FilledRows : public ::testing::TestWithParam<FilledRowsCase> {};

// Runs 600 pseudo-random writes on a bitmap and on a plain array of expected colours, and compares
// after each step. The saved bytes are checked against a second bitmap built from the array, both
// in memory and in a file written through the kept buffer.
TEST_P(FilledRows, a_fill_and_the_writer_give_what_every_other_write_leaves)
{
    const PixelFormat& format = GetParam().format;
    constexpr int W = 7;
    constexpr int H = 5;
    Bitmap b;
    b.Create(W, H, format);
    std::vector<TColor> model(std::size_t{W} * H, format.Representable(clBlack));
    // Position of a pixel in the array: row by row from the top, the order in which Pixels returns
    // them.
    const auto at = [](int x, int y) { return static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x); };
    const TColor colours[] = {kRed, kGreen, RGBColor(20, 200, 90), clBlack};
    // The fixed seed gives the same steps in every run, so the step number in a failure message is
    // enough to find it again.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The upper half is used because the low bits of such a generator repeat after short
        // periods.
        return (seed >> 16) % n;
    };
    // Fills the bitmap and the array alike. Right and bottom are exclusive, and the loops clip to
    // the bitmap just as FillRect must: rows 4 to 6 of a height of 5 touch row 4 only.
    const auto fill = [&](int left, int top, int right, int bottom, TColor c) {
        b.Canvas().Brush.Color = c;
        b.Canvas().FillRect({left, top, right, bottom});
        for (int y = std::max(top, 0); y < std::min(bottom, H); ++y)
            for (int x = std::max(left, 0); x < std::min(right, W); ++x)
                model[at(x, y)] = format.Representable(c);
    };
    const TempFolder folder{"ponyaran-filled-rows"};
    const std::string file = (folder.Path() / "frame.bmp").string();
    // Lives across all steps, so each save meets the rows that the save before it left in the
    // buffer. A buffer made inside the loop would never test that reuse.
    BmpBuffer kept;
    for (int step = 0; step < 600; ++step) {
        const TColor c = colours[next(4)];
        const int x = static_cast<int>(next(W));
        const int y = static_cast<int>(next(H));
        // Two of the six choices fill everything, so that wholly filled rows are common and
        // repeated fills occur. The others fill two whole rows, fill a narrow block down to the
        // bottom, write one pixel, or write through PixelsEach.
        switch (next(6)) {
        case 0:
        case 1:
            fill(0, 0, W, H, c);
            break;
        case 2:
            fill(0, y, W, y + 2, c);
            break;
        case 3:
            fill(x, y, x + 2, H, c);
            break;
        case 4:
            b.Canvas().Pixels(x, y, c);
            model[at(x, y)] = format.Representable(c);
            break;
        default: {
            b.Canvas().PixelsEach([&](auto put) { put(x, y, c); });
            model[at(x, y)] = format.Representable(c);
            // Continues with a copy of the bitmap. Whatever is remembered about filled rows must
            // still fit the pixels after both Assign and Swap, or a later fill or save goes wrong.
            Bitmap other;
            other.Assign(b);
            b.Swap(other);
            break;
        }
        }
        ASSERT_EQ(b.Pixels(), model) << "after step " << step;
        // Adopt is handed this copy by move; the array itself is needed for the next step.
        std::vector<TColor> pixels = model;
        Bitmap plain;
        plain.Adopt(W, H, format, std::move(pixels));
        ASSERT_EQ(b.SaveToMemory(), plain.SaveToMemory()) << "after step " << step;
        b.SaveToFile(file, kept);
        ASSERT_EQ(ReadFile(file), plain.SaveToMemory()) << "after step " << step;
    }
}

// A kept buffer that last held a picture of another size or format is made
// afresh, though the same fill fills the rows of both.
TEST(BmpBuffer, takes_pictures_of_other_sizes_and_formats_in_turn)
{
    const TempFolder folder{"ponyaran-bmp-buffer"};
    const std::string file = (folder.Path() / "frame.bmp").string();
    struct Picture {
        int width;
        PixelFormat format;
    };
    // Neighbours differ in width, depth or colour table. The third and fourth differ in the table
    // alone: red is index 1 in both, so their filled rows hold equal bytes while the tables do
    // not.
    const Picture pictures[] = {
        {5, {24, {}}},
        {9, {24, {}}},
        {9, {8, {clBlack, kRed, kGreen}}},
        {9, {8, {clWhite, kRed, kBlue}}},
        {9, {24, {}}},
        {5, {32, {}}},
        {5, {24, {}}},
    };
    BmpBuffer kept;
    for (const Picture& picture : pictures) {
        Bitmap b;
        b.Create(picture.width, 4, picture.format);
        b.Canvas().Brush.Color = kRed;
        b.Canvas().FillRect({0, 0, picture.width, 4});
        // Breaks the even fill of row 2, so the picture has both a mixed row and rows of one
        // colour.
        b.Canvas().Pixels(1, 2, kGreen);
        b.SaveToFile(file, kept);
        EXPECT_EQ(ReadFile(file), b.SaveToMemory())
            << picture.width << " pixels wide, " << picture.format.bitCount << " bits";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FilledRows,
                         ::testing::Values(FilledRowsCase{"rgb24", {24, {}}},
                                           FilledRowsCase{"palette8", {8, {clBlack, kRed, kGreen, kBlue}}},
                                           FilledRowsCase{"palette4", {4, {clBlack, kRed, kGreen, kBlue}}},
                                           FilledRowsCase{"rgb16", {16, {}}}, FilledRowsCase{"rgb32", {32, {}}}),
                         [](const ::testing::TestParamInfo<FilledRowsCase>& c) { return std::string(c.param.name); });

// Tries masks of equal width for red, green and blue, each in a byte of its own, so they cannot
// overlap up to 8 bits.
TEST(Representable, masked_channels_are_stable_for_every_width)
{
    for (unsigned width = 1; width <= 8; ++width) {
        const auto mask = static_cast<std::uint32_t>((1u << width) - 1);
        const PixelFormat format{32, {}, mask << 16, mask << 8, mask};
        for (unsigned v = 0; v < 256; ++v) {
            // Red runs up while green runs down, so both channels pass through all 256 values with
            // different amounts in one pixel.
            const TColor c = RGBColor(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v), 0);
            const TColor kept = format.Representable(c);
            ASSERT_EQ(format.Representable(kept), kept) << "width " << width << " value " << v;
            // Cutting never rounds up: the kept value is the channel's own step.
            ASSERT_LE(static_cast<unsigned>(RedOf(kept) >> (8 - width)), v >> (8 - width)) << width;
        }
    }
}

TEST(Canvas, write_outside_is_ignored_and_read_outside_is_invalid)
{
    Bitmap b;
    b.Create(2, 2);
    const std::vector<TColor> before = b.Pixels();
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        b.Canvas().Pixels(x, y, clWhite);
        EXPECT_EQ(b.Canvas().Pixels(x, y), clInvalid) << x << "," << y;
    }
    EXPECT_EQ(b.Pixels(), before);
}

// Of the rectangle (-5, 2, 99, 99) only row 2 lies inside a 3 by 3 bitmap, hence the red in the
// last three places.
TEST(Canvas, fill_rect_is_clipped_to_the_bitmap)
{
    Bitmap b;
    b.Create(3, 3);
    b.Canvas().Brush.Color = kRed;
    b.Canvas().FillRect({-5, 2, 99, 99});
    EXPECT_EQ(b.Pixels(), (std::vector<TColor>{0, 0, 0, 0, 0, 0, kRed, kRed, kRed}));
    b.Canvas().FillRect({2, 0, 1, 3});  // right before left: nothing
    EXPECT_EQ(b.Canvas().Pixels(1, 0), clBlack);
}

// The answers remembered for one colour table must not outlive it.
TEST(Canvas, a_new_colour_table_replaces_remembered_answers)
{
    // Writes one colour under four tables, replaced in turn by Create, Assign and LoadFromMemory.
    // (200, 0, 100) is nearer to red (13025) than to blue (64025), and nearer to blue than to
    // green (115025).
    Bitmap b;
    b.Create(1, 1, PixelFormat{8, {kRed, kBlue}});
    b.Canvas().Pixels(0, 0, RGBColor(200, 0, 100));
    EXPECT_EQ(b.Canvas().Pixels(0, 0), kRed);

    b.Create(1, 1, PixelFormat{8, {kBlue, kGreen}});
    b.Canvas().Pixels(0, 0, RGBColor(200, 0, 100));
    EXPECT_EQ(b.Canvas().Pixels(0, 0), kBlue);

    Bitmap other;
    other.Create(1, 1, PixelFormat{8, {kGreen}});
    b.Assign(other);
    b.Canvas().Pixels(0, 0, RGBColor(200, 0, 100));
    EXPECT_EQ(b.Canvas().Pixels(0, 0), kGreen);

    // A saved bitmap whose table holds red alone, so after loading any colour must read back as
    // red.
    const std::vector<std::uint8_t> bytes = [] {
        Bitmap red;
        red.Create(1, 1, PixelFormat{1, {kRed}});
        return red.SaveToMemory();
    }();
    b.LoadFromMemory(bytes.data(), bytes.size(), "red.bmp");
    b.Canvas().Pixels(0, 0, RGBColor(200, 0, 100));
    EXPECT_EQ(b.Canvas().Pixels(0, 0), kRed);
}

// Many colours through the remembered answers give what Representable gives:
// a long table and many colours, and a short table and more colours than the
// answers hold at most, so that they start afresh.
TEST(Canvas, palettised_writes_match_representable_for_many_colours)
{
    for (const auto& [entries, colours] : {std::pair{256u, 20000u}, std::pair{4u, 600000u}}) {
        std::vector<TColor> palette;
        for (unsigned i = 0; i < entries; ++i)
            palette.push_back(RGBColor(static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 91),
                                       static_cast<std::uint8_t>(i * 13)));
        const PixelFormat format{8, palette};
        Bitmap b;
        b.Create(64, 64, format);
        for (unsigned n = 0; n < colours; ++n) {
            // The multiplier is odd, so the low 24 bits differ for every n below 2^24: all 600000
            // colours of the second round are distinct.
            const TColor c = (n * 2654435761u) & 0xFFFFFF;
            const int x = static_cast<int>(n % 64);
            const int y = static_cast<int>((n / 64) % 64);
            b.Canvas().Pixels(x, y, c);
            // Read back at once, because the 4096 pixels are used again: n = 4096 writes to (0, 0)
            // as n = 0 did.
            ASSERT_EQ(b.Canvas().Pixels(x, y), format.Representable(c)) << entries << " entries, colour " << n;
        }
    }
}

// The palette index a write stores is the nearest entry's, the lowest among
// equals, for tables of every length that the search takes four at a time
// (1, 3, 4, 5, 255 and 256 entries), with repeated entries and with colours
// that lie as near to two entries.
TEST(Canvas, palettised_writes_store_the_lowest_index_of_the_nearest_entries)
{
    // The plain search that the stored indexes are checked against. The channels are widened to a
    // signed type, since a difference may be negative.
    const auto nearest = [](const std::vector<TColor>& palette, TColor c) {
        std::size_t best = 0;
        long bestDistance = -1;
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const long dr = long{RedOf(palette[i])} - RedOf(c);
            const long dg = long{GreenOf(palette[i])} - GreenOf(c);
            const long db = long{BlueOf(palette[i])} - BlueOf(c);
            const long distance = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the earlier entry on a tie, which is the lowest index. A
            // distance of -1 means that no entry has been looked at yet.
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return best;
    };
    for (const unsigned entries : {1u, 3u, 4u, 5u, 255u, 256u}) {
        std::vector<TColor> palette;
        for (unsigned i = 0; i < entries; ++i)
            palette.push_back(RGBColor(static_cast<std::uint8_t>(10 + i / 2 * 40),
                                       static_cast<std::uint8_t>(i % 7 * 40),
                                       static_cast<std::uint8_t>(i * 13 % 5 * 60)));  // never black
        Bitmap b;
        // A row of 256 one-byte pixels is already a multiple of four bytes, so the file has no
        // padding and the index sum below needs none.
        b.Create(256, 64, PixelFormat{8, palette});
        for (int n = 0; n < 256 * 64; ++n) {
            // Multiples of 20: many lie half-way between entries.
            const TColor c =
                RGBColor(static_cast<std::uint8_t>(n % 13 * 20), static_cast<std::uint8_t>(n / 13 % 13 * 20),
                         static_cast<std::uint8_t>(n / 169 % 13 * 20));
            b.Canvas().Pixels(n % 256, n / 256, c);
        }
        const std::vector<std::uint8_t> bytes = b.SaveToMemory();
        // A BMP file holds the offset of its pixels as a little-endian number from byte 10 on. Two
        // bytes suffice here, as the largest table takes only 1024 bytes.
        const std::size_t offset = bytes[10] | std::size_t{bytes[11]} << 8;
        for (int n = 0; n < 256 * 64; ++n) {
            const TColor c = b.Canvas().Pixels(n % 256, n / 256);
            // Worked out again from n with the formula of the writing loop, because the bitmap
            // holds only the table's colours and no longer the colour written.
            const TColor written =
                RGBColor(static_cast<std::uint8_t>(n % 13 * 20), static_cast<std::uint8_t>(n / 13 % 13 * 20),
                         static_cast<std::uint8_t>(n / 169 % 13 * 20));
            const std::size_t row = 63 - static_cast<std::size_t>(n / 256);  // rows bottom-up
            ASSERT_EQ(bytes[offset + row * 256 + static_cast<std::size_t>(n % 256)], nearest(palette, written))
                << entries << " entries, colour " << std::hex << written;
            ASSERT_EQ(c, palette[nearest(palette, written)] & 0xFFFFFF);
        }
    }
}

struct BadFormatCase {
    const char* name;
    PixelFormat format;
    // A part of the message that names the reason, so that a refusal for some other reason does
    // not pass.
    const char* says;
};

class CreateRefuses : public ::testing::TestWithParam<BadFormatCase> {};

TEST_P(CreateRefuses, a_format_that_cannot_describe_a_bitmap)
{
    Bitmap b;
    // Gives the bitmap a known state. The refused call asks for 2 by 2, so a width still at 1
    // shows that the refusal came before the size changed.
    b.Create(1, 1);
    try {
        b.Create(2, 2, GetParam().format);
        FAIL() << "created";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
    }
    EXPECT_EQ(b.Width(), 1);
}

// Each format breaks one rule: three entries where 1 bit can index two, say, or 0xF00F, whose set
// bits form two runs. A zero blue mask is refused beside masks that are set, whereas 16 bits with
// no masks at all is accepted above as 5-5-5.
INSTANTIATE_TEST_SUITE_P(
    Formats, CreateRefuses,
    ::testing::ValuesIn(std::vector<BadFormatCase>{
        {"depth_3", {3, {}}, "3 bits per pixel"},
        {"palettised_without_table", {8, {}}, "needs a colour table"},
        {"table_too_long", {1, {kRed, kGreen, kBlue}}, "too long"},
        {"table_on_24_bits", {24, {kRed}}, "only a palettised format"},
        {"masks_on_24_bits", {24, {}, 0xFF, 0xFF00, 0xFF0000}, "no channel masks"},
        {"zero_blue_mask", {16, {}, 0xF800, 0x07E0, 0}, "the blue mask is zero"},
        {"overlapping_masks", {32, {}, 0xFF, 0xFF00, 0xFF0000, 0xFF}, "the red and alpha masks overlap"},
        {"mask_not_one_run", {16, {}, 0xF00F, 0x0F00, 0x00F0}, "not one run"},
    }),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Create, negative_size_is_refused)
{
    Bitmap b;
    EXPECT_THROW(b.Create(-1, 2), Exception);
}

}  // namespace
