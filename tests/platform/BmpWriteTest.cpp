// Writing BMP files: every format survives a write and a read unchanged, and
// SaveToFile replaces its target only with a complete file.
#include "TestPictures.h"
#include "platform/Bitmap.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path kSuite = fs::path(PONYARAN_TEST_DATA) / "bmpsuite";

class RoundTrip : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RoundTrip, write_and_read_back_gives_same_pixels_and_format)
{
    Bitmap original;
    Paint(original, GetParam().format);
    const std::vector<std::uint8_t> bytes = original.SaveToMemory();
    Bitmap copy;
    copy.LoadFromMemory(bytes.data(), bytes.size(), "copy.bmp");
    EXPECT_EQ(copy.Width(), original.Width());
    EXPECT_EQ(copy.Height(), original.Height());
    EXPECT_EQ(copy.Format(), original.Format());
    EXPECT_EQ(copy.Pixels(), original.Pixels());
    // The painted picture really uses several colours of the format.
    if (GetParam().format.palette.size() != 1) {
        std::vector<TColor> distinct = original.Pixels();
        std::sort(distinct.begin(), distinct.end());
        EXPECT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::ValuesIn(Formats()),
                         [](const auto& param) { return std::string(param.param.name); });

// 24-bit rows are packed sixteen and four pixels at a time, the rest one by
// one: every width up to three blocks of sixteen, and every tail, reads back.
TEST(RoundTrip, every_row_width_of_a_24_bit_picture)
{
    for (int width = 1; width <= 50; ++width) {
        Bitmap original;
        Paint(original, PixelFormat{24, {}}, width, 2);
        const std::vector<std::uint8_t> bytes = original.SaveToMemory();
        Bitmap copy;
        copy.LoadFromMemory(bytes.data(), bytes.size(), "copy.bmp");
        EXPECT_EQ(copy.Pixels(), original.Pixels()) << "width " << width;
    }
}

// The writer fills its buffer row by row without clearing it first: the
// padding at the end of each row must still be zeros.
class RowPadding : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RowPadding, is_zero_in_every_row)
{
    for (const int width : {1, 2, 3, 5, 13}) {
        Bitmap bitmap;
        Paint(bitmap, GetParam().format, width, 3);
        const std::vector<std::uint8_t> bytes = bitmap.SaveToMemory();
        const auto bits = static_cast<std::size_t>(GetParam().format.bitCount);
        const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
        const std::size_t used = (static_cast<std::size_t>(width) * bits + 7) / 8;
        const std::size_t offset = bytes[10] | std::size_t{bytes[11]} << 8;
        ASSERT_EQ(bytes.size(), offset + 3 * stride);
        for (std::size_t row = 0; row < 3; ++row) {
            for (std::size_t i = used; i < stride; ++i)
                EXPECT_EQ(bytes[offset + row * stride + i], 0) << "width " << width << " row " << row << " byte " << i;
            // The unused low bits of a row's last byte too.
            const std::size_t spare = used * 8 - static_cast<std::size_t>(width) * bits;
            if (spare > 0) {
                EXPECT_EQ(bytes[offset + row * stride + used - 1] & ((1u << spare) - 1), 0u) << "width " << width;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RowPadding, ::testing::ValuesIn(Formats()),
                         [](const auto& param) { return std::string(param.param.name); });

// A palettised picture stores the index of the nearest entry, the lowest one
// of equals: a repeated colour and a colour halfway between two entries.
TEST(SavePalettised, stores_the_nearest_entry_lowest_index_on_a_tie)
{
    const TColor a = RGBColor(100, 0, 0);
    const TColor b = RGBColor(110, 0, 0);
    const PixelFormat format{8, {clWhite, b, a, b, a}};
    Bitmap bitmap;
    bitmap.Create(4, 1, format);
    bitmap.Canvas().Pixels(0, 0, a);
    bitmap.Canvas().Pixels(1, 0, b);
    bitmap.Canvas().Pixels(2, 0, RGBColor(105, 0, 0));  // as near to a as to b
    bitmap.Canvas().Pixels(3, 0, RGBColor(250, 250, 250));
    const std::vector<std::uint8_t> bytes = bitmap.SaveToMemory();
    const std::size_t offset = bytes[10];
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end()),
              (std::vector<std::uint8_t>{2, 1, 1, 0}));
    // Loaded again, the picture writes the same bytes.
    Bitmap loaded;
    loaded.LoadFromMemory(bytes.data(), bytes.size(), "tie.bmp");
    EXPECT_EQ(loaded.SaveToMemory(), bytes);
}

// Every picture of the corpus that loads (the corpus test checks which do) is written in its own format and
// read back unchanged: decode, encode, decode again.
class CorpusRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRoundTrip, decode_encode_decode_keeps_pixels_and_format)
{
    Bitmap first;
    first.LoadFromFile(GetParam());
    const std::vector<std::uint8_t> bytes = first.SaveToMemory();
    Bitmap second;
    second.LoadFromMemory(bytes.data(), bytes.size(), GetParam());
    EXPECT_EQ(second.Format(), first.Format());
    EXPECT_EQ(second.Width(), first.Width());
    EXPECT_EQ(second.Height(), first.Height());
    EXPECT_EQ(second.Pixels(), first.Pixels());
}

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    for (const char* folder : {"g", "q"}) {
        const fs::path dir = kSuite / folder;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() != ".bmp")
                continue;
            try {
                Bitmap probe;
                probe.LoadFromFile(entry.path().string());
                files.push_back(entry.path().string());
            } catch (const BmpError&) {
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, CorpusRoundTrip, ::testing::ValuesIn(CorpusFiles()), [](const auto& param) {
    const fs::path path(param.param);
    std::string name = path.parent_path().filename().string() + "_" + path.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusRoundTrip);

// --- SaveToFile --------------------------------------------------------------

class SaveToFileTest : public ::testing::Test {
protected:
    std::vector<std::uint8_t> ReadAll(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The names in the test folder, so that a left-over temporary file shows.
    std::vector<std::string> Entries()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder_{"ponyaran-bmp"};
    const fs::path& dir_ = folder_.Path();
};

TEST_F(SaveToFileTest, writes_the_bytes_of_save_to_memory)
{
    Bitmap bitmap;
    Paint(bitmap, {8, GrayRamp(16)});
    const fs::path target = dir_ / "face_000.bmp";
    bitmap.SaveToFile(target.string());
    EXPECT_EQ(ReadAll(target), bitmap.SaveToMemory());
    EXPECT_EQ(Entries(), std::vector<std::string>{"face_000.bmp"});
}

TEST_F(SaveToFileTest, replaces_an_existing_file)
{
    const fs::path target = dir_ / "face_000.bmp";
    std::ofstream(target) << "an older, longer file that is not a picture at all";
    Bitmap bitmap;
    Paint(bitmap, {24, {}}, 3, 2);
    bitmap.SaveToFile(target.string());
    EXPECT_EQ(ReadAll(target), bitmap.SaveToMemory());
    EXPECT_EQ(Entries(), std::vector<std::string>{"face_000.bmp"});
}

TEST_F(SaveToFileTest, a_folder_in_the_way_fails_naming_the_file)
{
    const fs::path target = dir_ / "face_000.bmp";
    fs::create_directory(target);
    Bitmap bitmap;
    Paint(bitmap, {24, {}}, 3, 2);
    try {
        bitmap.SaveToFile(target.string());
        FAIL() << "saved over a folder";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind(target.string() + ": ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("folder"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(Entries(), std::vector<std::string>{"face_000.bmp"});
}

TEST_F(SaveToFileTest, a_missing_folder_fails_with_the_system_reason)
{
    const fs::path target = dir_ / "no such folder" / "face_000.bmp";
    Bitmap bitmap;
    Paint(bitmap, {24, {}}, 3, 2);
    try {
        bitmap.SaveToFile(target.string());
        FAIL() << "saved into a missing folder";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind(target.string() + ": ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find(std::strerror(ENOENT)), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Entries().empty());
}

// A write that fails half-way (here: the file size limit is hit) leaves the
// old file as it was and no temporary file behind.
TEST_F(SaveToFileTest, a_failed_write_keeps_the_old_file_and_removes_the_temporary)
{
    const fs::path target = dir_ / "face_000.bmp";
    Bitmap old;
    Paint(old, {24, {}}, 3, 2);
    old.SaveToFile(target.string());
    const std::vector<std::uint8_t> oldBytes = ReadAll(target);

    Bitmap big;
    Paint(big, {32, {}}, 200, 200);  // 160 KB, over the limit below
    const std::string message = ErrorUnderFileSizeLimit([&] { big.SaveToFile(target.string()); });

    EXPECT_EQ(message.rfind(target.string() + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(ReadAll(target), oldBytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"face_000.bmp"});
}

TEST(SaveToMemory, an_empty_bitmap_cannot_be_written)
{
    Bitmap empty;
    EXPECT_THROW(empty.SaveToMemory(), Exception);
}

}  // namespace
