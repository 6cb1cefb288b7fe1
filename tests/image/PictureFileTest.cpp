/*
 * Reads BMP and PNG files through the loaders and checks pixels, transparent key, size limits and
 * the wording of refusals. Most suites are tables of files or bytes with the expected result, and
 * several tests check that a failed load leaves its target bitmaps alone. Loads that might take
 * much memory run in a forked child through InChild, which hands back a text and the child's peak
 * memory. ReadPictureHeader is tested apart from the loaders, on the first bytes of a file alone.
 */
#include "image/PictureFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

namespace {

std::string Fixture(const std::string& name)
{
    return std::string(PONYARAN_TEST_DATA) + "/png/" + name;
}
std::string Hostile(const std::string& name)
{
    return std::string(PONYARAN_TEST_DATA) + "/hostile/" + name;
}

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What `work` says in a child process of its own, and that child's peak
// resident memory in KiB.
struct ChildResult {
    std::string said;
    long peakKiB = 0;
};

// Forks so that memory use and limits stay out of the test process. Text and the peak are all that
// come back: a gtest failure recorded inside `work` would die with the child, so `work` has to
// return what it found and the parent compares it.
ChildResult InChild(const std::function<std::string()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {"no pipe", 0};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        std::string said;
        // An exception must not leave this branch: it would unwind into the test code above, which
        // would then go on running in the child as well.
        try {
            said = work();
        } catch (const std::exception& e) {
            said = std::string("threw ") + e.what();
        }
        // The child then ends with _exit rather than exit or return, so it runs no exit handlers
        // and flushes no output buffers copied from the parent.
        const ssize_t put = ::write(channel[1], said.data(), said.size());
        ::_exit(put == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    ChildResult result;
    char buffer[4096];
    // read gives 0 once every write end is closed. That is why the parent closes its own copy
    // before it reads; with that copy open the loop would wait for ever.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.said.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    // The wait comes after the reading: a child with more text than the pipe holds blocks in write
    // until someone reads, and waiting first would leave both stuck. wait4 gives the usage of this
    // one child, where RUSAGE_CHILDREN would give the largest peak of all children waited for.
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    result.peakKiB = usage.ru_maxrss;
    return result;
}

// The message of the Exception that loading `path` throws; "loaded" if none.
std::string LoadMessage(const std::string& path)
{
    Bitmap bitmap;
    try {
        LoadPictureFile(bitmap, path);
    } catch (const Exception& e) {
        return e.what();
    }
    return "loaded";
}

struct KeyCase {
    const char* what;
    std::vector<TColor> hidden;
    std::vector<TColor> visible;
    TColor key;
};

class TransparentKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TransparentKey, is_a_colour_no_visible_pixel_has)
{
    EXPECT_EQ(ChooseTransparentKey(GetParam().hidden, GetParam().visible), GetParam().key) << GetParam().what;
}

// The rows fix an order of choice. A single carried colour that no visible pixel has is kept.
// Otherwise the key is magenta, 0xFF00FF, and if that is visible too, the first free colour
// counting up from black. In the last row 0, 1 and 2 are visible, so the count stops at 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransparentKey,
    ::testing::Values(KeyCase{"one carried colour, unused", {0x070707, 0x070707}, {0x112233}, 0x070707},
                      KeyCase{"carried colour also visible", {0x112233}, {0x112233}, 0xFF00FF},
                      KeyCase{"several carried colours", {0x000000, 0x010101}, {0x112233}, 0xFF00FF},
                      KeyCase{"magenta taken", {0x000000, 0x010101}, {0xFF00FF, 0x000000}, 0x000001},
                      KeyCase{"magenta and the first ones taken", {0x1, 0x2}, {0xFF00FF, 0x0, 0x1, 0x2}, 0x000003}));

TEST(LoadPictureFile, palette_png_reads_its_colours)
{
    Bitmap bmp;
    const PictureInfo info = LoadPictureFile(bmp, Fixture("pal.png"));
    EXPECT_TRUE(info.isPng);
    EXPECT_FALSE(info.transparentKey);
    ASSERT_EQ(bmp.Width(), 4);
    ASSERT_EQ(bmp.Height(), 3);
    EXPECT_EQ(bmp.Canvas().Pixels(0, 0), 0xFFFFFFu);
    // TColor has red in its lowest byte, so the numbers here read blue, green, red from the left.
    EXPECT_EQ(bmp.Canvas().Pixels(1, 0), 0x0000FFu);  // red
    EXPECT_EQ(bmp.Canvas().Pixels(0, 1), 0xFF0000u);  // blue
    EXPECT_EQ(bmp.Canvas().Pixels(1, 1), 0x008000u);  // green
    EXPECT_EQ(bmp.Format().bitCount, 24);
}

TEST(LoadPictureFile, grey_pngs_read_as_grey_colours)
{
    Bitmap bmp;
    LoadPictureFile(bmp, Fixture("grey.png"));
    EXPECT_EQ(bmp.Canvas().Pixels(1, 0), 0x808080u);
    EXPECT_EQ(bmp.Canvas().Pixels(2, 1), 0x111111u);
    // Loads over the 8-bit picture. A 16-bit value scales by 255 / 65535, which is 1 / 257, so
    // 0x8080 (32896) becomes exactly 128, or 0x80.
    LoadPictureFile(bmp, Fixture("grey16.png"));
    EXPECT_EQ(bmp.Canvas().Pixels(0, 0), 0x000000u);
    EXPECT_EQ(bmp.Canvas().Pixels(1, 0), 0x808080u);  // 0x8080 of 0xFFFF
    EXPECT_EQ(bmp.Canvas().Pixels(2, 0), 0xFFFFFFu);
}

TEST(LoadPictureFile, transparent_pixels_share_one_key_and_partial_alpha_is_ignored)
{
    Bitmap bmp;
    const PictureInfo info = LoadPictureFile(bmp, Fixture("rgba.png"));
    ASSERT_TRUE(info.transparentKey);
    // The transparent pixels carry different colours and magenta is only
    // partly transparent there (so visible): the search goes on from black.
    EXPECT_EQ(*info.transparentKey, 0x000000u);
    for (auto [x, y] : {std::pair{1, 0}, {3, 0}, {1, 1}, {3, 1}})
        EXPECT_EQ(bmp.Canvas().Pixels(x, y), *info.transparentKey) << x << "," << y;
    EXPECT_EQ(bmp.Canvas().Pixels(2, 0), 0xFF00FFu);
    EXPECT_EQ(bmp.Canvas().Pixels(2, 1), 0x3264C8u);

    LoadPictureFile(bmp, Fixture("rgba_carried_key.png"));
    EXPECT_EQ(bmp.Canvas().Pixels(0, 0), 0x070707u);
}

class BadPng : public ::testing::TestWithParam<const char*> {};

TEST_P(BadPng, is_refused_with_the_file_name_and_leaves_the_bitmap)
{
    Bitmap bmp;
    // A good picture 3 pixels wide goes in first, so that the checks after the failure can tell an
    // untouched bitmap from a cleared or half-filled one.
    LoadPictureFile(bmp, Fixture("grey.png"));
    try {
        LoadPictureFile(bmp, Fixture(GetParam()));
        FAIL() << "loaded " << GetParam();
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam()), std::string::npos) << e.what();
    }
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Canvas().Pixels(1, 0), 0x808080u);
}

INSTANTIATE_TEST_SUITE_P(Files, BadPng, ::testing::Values("truncated.png", "bad_crc.png", "missing.png"));

// Files of a few bytes whose headers claim 8192 x 8192 pixels, but whose data
// cannot fill them: refused before the 256 MiB of pixels are allocated.
struct BombCase {
    const char* file;
    const char* message;  // after the file's name
};

class PictureBomb : public ::testing::TestWithParam<BombCase> {};

TEST_P(PictureBomb, is_refused_before_its_pixels_are_allocated)
{
    const std::string path = Hostile(GetParam().file);
    const ChildResult child = InChild([&] { return LoadMessage(path); });
    EXPECT_EQ(child.said, path + ": " + GetParam().message);
    // Half of the 256 MiB that 8192 x 8192 pixels of 4 bytes take. What lies below it is room for
    // the memory the child inherits from the test process.
    EXPECT_LT(child.peakKiB, 128 * 1024);
}

// The numbers in the messages can be checked by hand. Column 8160 is 32 runs of 255 pixels, and a
// delta of 255 more would reach 8415, past the width of 8192. Deflate shrinks data about 1032 to 1
// at best, so 149 bytes give some 150 KiB, while 8192 rows of 8192 pixels need over 8 MiB even at
// one bit a pixel.
INSTANTIATE_TEST_SUITE_P(
    Files, PictureBomb,
    ::testing::Values(
        BombCase{"bmp_without_rows.bmp", "the file ends inside the pixel data (row 1 of 8192)"},
        BombCase{"rle8_bomb_broken.bmp",
                 "not a valid BMP file: a delta of (255, 0) at column 8160 in row 1 of 8192 moves past the picture"},
        BombCase{"png_bomb_short.png",
                 "the PNG picture is damaged: 149 bytes of compressed pixel data cannot hold 8192 x 8192 pixels"}));

// Headers that claim pictures over the decoder caps: refused as too large,
// with the claimed size, before the rest of the file is read; under the
// renderer's bounds with the words of its size limit.
struct OverCapsCase {
    const char* file;
    int width, height;
    const char* refusal;  // after the file's name, without a side bound
};

class OverTheCaps : public ::testing::TestWithParam<OverCapsCase> {};

TEST_P(OverTheCaps, is_too_large_with_its_size_from_the_header)
{
    const OverCapsCase& c = GetParam();
    const std::string path = Hostile(c.file);
    LoadBounds renderer;
    renderer.maxSide = 192;
    // Each file is tried with the default bounds, where the decoder caps refuse it, and with a
    // side limit of 192, which all three sizes also break and whose wording then has to win.
    for (const LoadBounds& bounds : {LoadBounds{}, renderer}) {
        Bitmap bitmap;
        try {
            LoadPictureFile(bitmap, path, bounds);
            ADD_FAILURE() << "loaded " << c.file;
        } catch (const PictureTooLarge& e) {
            EXPECT_EQ(e.Width(), c.width);
            EXPECT_EQ(e.Height(), c.height);
            EXPECT_EQ(std::string(e.what()),
                      path + ": " + (bounds.maxSide ? LargerThan(c.width, c.height, 192) : std::string(c.refusal)));
        } catch (const Exception& e) {
            ADD_FAILURE() << "not refused as too large: " << e.what();
        }
    }
}

// The first two break the side cap, the second with just 40000 pixels in all. The third keeps both
// sides under 32768 but has 134217728 pixels, which at 4 bytes each are 512 MiB, twice the pixel
// cap.
INSTANTIATE_TEST_SUITE_P(
    Files, OverTheCaps,
    ::testing::Values(
        OverCapsCase{"bmp_60000.bmp", 60000, 60000,
                     "the picture is 60000 x 60000 pixels, over the 32768 pixels a side that can be loaded"},
        OverCapsCase{"png_40000_wide.png", 40000, 1,
                     "the picture is 40000 x 1 pixels, over the 32768 pixels a side that can be loaded"},
        OverCapsCase{"png_128_mi_pixels.png", 16384, 8192,
                     "the picture is 16384 x 8192 pixels, over the 256 MiB of pixels that can be loaded"}));

TEST(LargerThan, says_the_size_and_the_limit)
{
    EXPECT_EQ(LargerThan(60000, 1, 192), "it is 60000x1 pixels, larger than 192x192");
}

// A picture is its rows: whatever the compressed data holds after them is
// never inflated, and the picture loads from its rows alone.
struct PastRowsCase {
    const char* rows;  // the same picture with nothing after its rows
    const char* file;
};

class PngDataPastItsRows : public ::testing::TestWithParam<PastRowsCase> {};

TEST_P(PngDataPastItsRows, loads_the_rows_alone)
{
    Bitmap rows;
    LoadPictureFile(rows, Hostile(GetParam().rows));
    // An empty picture would skip the loops below and prove nothing.
    ASSERT_GT(rows.Width(), 0);
    // The reference picture follows a formula, wrapped to 8 bits by this cast: pixel (2, 1) is red
    // 80, green 140, blue 17. It is checked first, as two pictures decoded wrongly in the same way
    // would still be equal.
    const auto channel = [](int value) { return static_cast<std::uint8_t>(value); };
    for (int y = 0; y < rows.Height(); ++y)
        for (int x = 0; x < rows.Width(); ++x)
            ASSERT_EQ(rows.Canvas().Pixels(x, y),
                      RGBColor(channel(40 * y + 20 * x), channel(200 - 30 * x), channel(15 * y + x)))
                << x << "," << y;
    Bitmap bitmap;
    LoadPictureFile(bitmap, Hostile(GetParam().file));
    EXPECT_EQ(bitmap.Width(), rows.Width());
    EXPECT_EQ(bitmap.Pixels(), rows.Pixels());
}

INSTANTIATE_TEST_SUITE_P(Files, PngDataPastItsRows,
                         ::testing::Values(PastRowsCase{"png_rows.png", "png_rows_then_more.png"},
                                           PastRowsCase{"png_rows.png", "png_rows_then_no_end.png"},
                                           PastRowsCase{"png_rows.png", "png_rows_then_garbage.png"},
                                           PastRowsCase{"png_rows.png", "png_rows_then_bad_chunk.png"},
                                           PastRowsCase{"png_interlaced.png", "png_interlaced_then_no_end.png"}));

// Each pass of an interlaced picture lands in its own pixels, also with
// 16-bit channels, which are scaled down to the 8-bit ones they were made of.
TEST(LoadPictureFile, interlaced_16_bit_png_reads_as_its_8_bit_twin)
{
    Bitmap eight;
    LoadPictureFile(eight, Hostile("png_interlaced.png"));
    Bitmap sixteen;
    LoadPictureFile(sixteen, Hostile("png_interlaced16.png"));
    ASSERT_EQ(sixteen.Width(), 5);
    EXPECT_EQ(sixteen.Pixels(), eight.Pixels());
}

// The header alone: kind and size, with the checks of a full read.
struct HeaderCase {
    const char* name;
    // A function, not the bytes themselves: files are read when the test of that row runs rather
    // than while the table is built.
    std::function<std::vector<std::uint8_t>()> bytes;
    PictureHeader header;  // or, when `error` is set, a part of the message
    std::optional<std::string> error;
};

// The bytes of a literal, its zero bytes included.
template <std::size_t N>
std::vector<std::uint8_t> Bytes(const char (&literal)[N])
{
    // N counts the zero byte that ends every literal, hence N - 1. Zero bytes inside are kept,
    // where a C string would end at the first one: the TIFF row below gives 8 bytes, not 2.
    return {literal, literal + N - 1};
}

const std::string Reads = "ponyaran reads BMP and PNG pictures";
const std::string Text = "a text file, not a BMP or PNG picture";
const std::string Neither =
    "not a BMP or PNG picture: the file starts with neither the BMP signature \"BM\" nor the PNG one";

std::vector<std::uint8_t> BmpOf(int width, int height)
{
    Bitmap b;
    b.Create(width, height);
    return b.SaveToMemory();
}

class PictureHeaderRead : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PictureHeaderRead, gives_the_kind_and_size_or_the_fault)
{
    const HeaderCase& c = GetParam();
    std::vector<std::uint8_t> bytes = c.bytes();
    // The reader gets no more than a caller who has read just the head of the file would have.
    // Shorter input stays as it is, which the cut-off rows rely on.
    if (bytes.size() > PictureHeadBytes)
        bytes.resize(PictureHeadBytes);
    if (!c.error) {
        const PictureHeader h = ReadPictureHeader(bytes.data(), bytes.size(), "head");
        EXPECT_EQ(h.isPng, c.header.isPng);
        EXPECT_EQ(h.width, c.header.width);
        EXPECT_EQ(h.height, c.header.height);
        return;
    }
    try {
        ReadPictureHeader(bytes.data(), bytes.size(), "head");
        FAIL() << "no fault found";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("head: " + *c.error), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureHeaderRead,
    ::testing::Values(
        HeaderCase{"bmp", [] { return BmpOf(300, 7); }, {false, 300, 7}, std::nullopt},
        HeaderCase{"png", [] { return FileBytes(Fixture("pal.png")); }, {true, 4, 3}, std::nullopt},
        HeaderCase{"png_bomb", [] { return FileBytes(Hostile("png_bomb.png")); }, {true, 8192, 8192}, std::nullopt},
        HeaderCase{"rle8_bomb", [] { return FileBytes(Hostile("rle8_bomb.bmp")); }, {false, 8192, 8192}, std::nullopt},
        // Sizes over the decoder caps are given as the headers claim them.
        HeaderCase{"bmp_over_the_caps",
                   [] { return FileBytes(Hostile("bmp_60000.bmp")); },
                   {false, 60000, 60000},
                   std::nullopt},
        HeaderCase{"png_over_the_caps",
                   [] { return FileBytes(Hostile("png_40000_wide.png")); },
                   {true, 40000, 1},
                   std::nullopt},
        HeaderCase{"bmp_cut_in_its_info_header",
                   [] {
                       std::vector<std::uint8_t> b = BmpOf(3, 3);
                       // The file header takes 14 bytes, so 20 ends 6 bytes into the info header.
                       b.resize(20);
                       return b;
                   },
                   {},
                   "the file ends inside the info header"},
        HeaderCase{"bmp_of_no_height",
                   [] {
                       std::vector<std::uint8_t> b = BmpOf(3, 3);
                       // The height is a little-endian 32-bit number at offset 22. For the value 3
                       // just the lowest byte is set, so clearing this one makes the height 0.
                       b[22] = 0;
                       return b;
                   },
                   {},
                   "not a valid BMP file: the height is 0"},
        HeaderCase{"png_with_a_wrong_header_crc",
                   [] {
                       std::vector<std::uint8_t> b = FileBytes(Fixture("pal.png"));
                       // After 8 bytes of signature, 4 of length and 4 of chunk type the width
                       // starts at offset 16, high byte first. Flipping a bit in byte 17 turns 4
                       // into 65540, while the stored CRC still belongs to 4.
                       b[17] ^= 1;  // the width
                       return b;
                   },
                   {},
                   "not a readable PNG picture (the IHDR chunk's CRC is wrong)"},
        HeaderCase{"png_cut_in_its_header",
                   [] {
                       std::vector<std::uint8_t> b = FileBytes(Fixture("pal.png"));
                       // The header chunk's CRC takes bytes 29 to 32, so 30 bytes hold all the
                       // header fields but just the first byte of the CRC.
                       b.resize(30);
                       return b;
                   },
                   {},
                   "the file ends inside the PNG header"},
        // A file of another kind is named for what it is.
        HeaderCase{"gif", [] { return Bytes("GIF89a\x01\0\x01\0"); }, {}, "a GIF picture; " + Reads},
        HeaderCase{"jpeg", [] { return Bytes("\xFF\xD8\xFF\xE0\0\x10JFIF"); }, {}, "a JPEG picture; " + Reads},
        HeaderCase{"webp", [] { return Bytes("RIFF\x1A\0\0\0WEBPVP8L"); }, {}, "a WebP picture; " + Reads},
        HeaderCase{"tiff_big_endian", [] { return Bytes("MM\0*\0\0\0\x08"); }, {}, "a TIFF picture; " + Reads},
        HeaderCase{"qoi", [] { return Bytes("qoif\0\0\0\x04"); }, {}, "a QOI picture; " + Reads},
        HeaderCase{"ico", [] { return Bytes("\0\0\1\0\1\0\x10\x10"); }, {}, "an ICO icon; " + Reads},
        HeaderCase{"pdf", [] { return Bytes("%PDF-1.7\n"); }, {}, "a PDF document; " + Reads},
        HeaderCase{"zip", [] { return Bytes("PK\3\4\x14\0"); }, {}, "a ZIP archive; " + Reads},
        HeaderCase{
            "svg", [] { return Bytes("<?xml version=\"1.0\"?>\n<svg width=\"4\">"); }, {}, "an SVG drawing; " + Reads},
        HeaderCase{"text", [] { return Bytes("hello, world\n"); }, {}, Text},
        HeaderCase{"utf8_text", [] { return Bytes("\xE3\x81\xBD\xE3\x81\xAB\n"); }, {}, Text},
        // Every BMP has zero bytes among its first 18.
        HeaderCase{"text_that_starts_with_bm", [] { return Bytes("BMW service log, 2026\n"); }, {}, Text},
        // RIFF alone is no WebP: a WAV sound has a binary size after it.
        HeaderCase{"riff_that_is_no_webp", [] { return Bytes("RIFF\x24\0\0\0WAVEfmt "); }, {}, Neither},
        HeaderCase{"unknown_bytes", [] { return Bytes("\x01\x02\x03\xFE"); }, {}, Neither},
        // What may begin a BMP keeps the BMP reader's words.
        HeaderCase{"bmp_signature_alone", [] { return Bytes("BM"); }, {}, "the file ends inside the file header"},
        HeaderCase{"os2_pointer",
                   [] { return Bytes("PT\x1A\0\0\0\0\0\0\0\0\0\0\0\x0C\0\0\0"); },
                   {},
                   "unsupported BMP file: an OS/2 bitmap array, icon or pointer, not a single picture"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(LoadPicturePair, reads_once_into_two_equal_independent_pictures)
{
    Bitmap work;
    Bitmap pristine;
    const PictureInfo info = LoadPicturePair(work, pristine, Fixture("rgba.png"));
    EXPECT_TRUE(info.transparentKey);
    ASSERT_EQ(work.Width(), 4);
    EXPECT_EQ(work.Pixels(), pristine.Pixels());
    // Equal pixels could also come from shared storage; a write to one picture that showed up in
    // the other would reveal it.
    work.Canvas().Pixels(0, 0, 0x123456);
    EXPECT_NE(work.Pixels(), pristine.Pixels());
}

TEST(LoadPicturePair, a_failed_load_changes_neither_picture)
{
    Bitmap work;
    Bitmap pristine;
    LoadPicturePair(work, pristine, Fixture("grey.png"));
    const std::vector<TColor> before = work.Pixels();
    EXPECT_THROW(LoadPicturePair(work, pristine, Fixture("truncated.png")), Exception);
    EXPECT_EQ(work.Pixels(), before);
    EXPECT_EQ(pristine.Pixels(), before);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro tested above, while Clang answers through __has_feature. That inner test
// has a line of its own, since a preprocessor without __has_feature could not parse it as part of
// one condition.
#define PONYARAN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PONYARAN_ASAN 1
#endif
#endif

TEST(LoadPicturePair, running_out_of_memory_is_a_load_error_naming_the_file)
{
#ifdef PONYARAN_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit this test sets";
#else
    // A valid picture of 256 MiB of pixels, in a process allowed far less.
    const std::string path = Hostile("png_bomb.png");
    // The limit is set in a child, as an ordinary process cannot raise a lowered hard limit again,
    // and the tests that follow would have to live with it.
    const ChildResult child = InChild([&] {
        Bitmap work;
        Bitmap pristine;
        LoadPicturePair(work, pristine, Fixture("grey.png"));
        const std::vector<TColor> before = work.Pixels();
        struct rlimit limit {};
        // 160 << 20 bytes are 160 MiB, less than the 256 MiB of pixels in one picture. The limit
        // covers all address space, including what the child has already mapped, so the grey
        // pictures and the copy of their pixels are made before it is set.
        limit.rlim_cur = limit.rlim_max = rlim_t{160} << 20;
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return std::string("setrlimit failed");
        std::string said;
        try {
            LoadPicturePair(work, pristine, path);
            said = "loaded";
        } catch (const Exception& e) {
            said = e.what();
        }
        // Compared here because these bitmaps exist in the child alone. A change is added to the
        // text and so breaks the comparison in the parent.
        if (work.Pixels() != before || pristine.Pixels() != before)
            said += " (and the pictures changed)";
        return said;
    });
    EXPECT_EQ(child.said, path + ": not enough memory to load the picture");
#endif
}

}  // namespace
