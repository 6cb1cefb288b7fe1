// Runs the BMP reader over the BMP Suite corpus in tests/data/bmpsuite: every
// good file must decode to its reference picture, every questionable file must
// decode to its reference or be refused as the table below says, and every bad
// file must be refused (or, where the fault is harmless, read) without harm.
// The references are made by make-references.py in that folder.
#include "PngReader.h"
#include "platform/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSuite = fs::path(PONYARAN_TEST_DATA) / "bmpsuite";

// How far a decoded picture may stray from a reference, per channel.
struct Tolerance {
    int channel = 0;
};

// Compares a decoded bitmap with a reference picture. Pixels that the
// reference shows fully transparent are skipped: this bitmap keeps no alpha,
// and the references blank the colour of such pixels.
::testing::AssertionResult MatchesReference(const Bitmap& bitmap, const PngPicture& ref, Tolerance tolerance)
{
    if (bitmap.Width() != ref.width || bitmap.Height() != ref.height)
        return ::testing::AssertionFailure() << "size " << bitmap.Width() << "x" << bitmap.Height() << ", reference "
                                             << ref.width << "x" << ref.height;
    int mismatches = 0;
    std::string first;
    for (int y = 0; y < ref.height; ++y) {
        for (int x = 0; x < ref.width; ++x) {
            const std::uint8_t* p = &ref.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(ref.width) +
                                               static_cast<std::size_t>(x)) *
                                              4];
            if (p[3] == 0)
                continue;
            const TColor got = bitmap.Canvas().Pixels(x, y);
            const int diffs[] = {std::abs(RedOf(got) - p[0]), std::abs(GreenOf(got) - p[1]),
                                 std::abs(BlueOf(got) - p[2])};
            if ((got >> 24) != 0 || diffs[0] > tolerance.channel || diffs[1] > tolerance.channel ||
                diffs[2] > tolerance.channel) {
                if (mismatches++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got) +
                            ", reference " + std::to_string(RGBColor(p[0], p[1], p[2]));
            }
        }
    }
    if (mismatches > 0)
        return ::testing::AssertionFailure() << mismatches << " pixels differ, first " << first;
    return ::testing::AssertionSuccess();
}

std::vector<std::string> BmpNames(const char* folder)
{
    std::vector<std::string> names;
    const fs::path dir = kSuite / folder;
    if (!fs::is_directory(dir))
        return names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".bmp")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string NameOf(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    for (const char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// --- g/: every file decodes exactly to its reference ------------------------

class GoodFile : public ::testing::TestWithParam<std::string> {};

TEST_P(GoodFile, decodes_to_its_reference)
{
    const fs::path bmp = kSuite / "g" / (GetParam() + ".bmp");
    Bitmap bitmap;
    ASSERT_NO_THROW(bitmap.LoadFromFile(bmp.string()));
    EXPECT_TRUE(MatchesReference(bitmap, ReadPng((kSuite / "ref" / "g" / (GetParam() + ".png")).string()), {}));
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, GoodFile, ::testing::ValuesIn(BmpNames("g")), NameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoodFile);

// --- q/: decoded to an acceptable rendering, or refused as listed -----------

// The questionable files that are refused, each for a variant this codec does
// not decode or a fault it does not accept. Every other q/ file must decode.
// (The suite's files with an embedded ICC profile are not kept here, the
// profiles being under their own licences; BmpReadTest refuses such a file.)
const std::map<std::string, BmpFault> kRefusedQuestionable = {
    {"pal1huffmsb", BmpFault::Unsupported},  // OS/2 Huffman 1D compression
    {"pal8oversizepal", BmpFault::Invalid},  // 300 colours for 8 bits per pixel
    {"rgb24jpeg", BmpFault::Unsupported},    // embedded JPEG
    {"rgb24png", BmpFault::Unsupported},     // embedded PNG
    {"rgba64", BmpFault::Unsupported},       // 64 bits per pixel
};

class QuestionableFile : public ::testing::TestWithParam<std::string> {};

TEST_P(QuestionableFile, decodes_to_an_acceptable_rendering_or_is_refused_as_listed)
{
    const std::string path = (kSuite / "q" / (GetParam() + ".bmp")).string();
    Bitmap bitmap;
    if (const auto refused = kRefusedQuestionable.find(GetParam()); refused != kRefusedQuestionable.end()) {
        try {
            bitmap.LoadFromFile(path);
            FAIL() << "decoded, but listed as refused";
        } catch (const BmpError& e) {
            EXPECT_EQ(e.Fault(), refused->second) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
        }
        return;
    }
    ASSERT_NO_THROW(bitmap.LoadFromFile(path));
    const fs::path reference = kSuite / "ref" / "q" / (GetParam() + ".png");
    ASSERT_TRUE(fs::exists(reference)) << "decoded, but there is no reference " << reference;
    // Channels other than 8 bits wide scale to 0-255 in more than one
    // acceptable way, so questionable files may differ by one step.
    EXPECT_TRUE(MatchesReference(bitmap, ReadPng(reference.string()), {1}));
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, QuestionableFile, ::testing::ValuesIn(BmpNames("q")), NameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(QuestionableFile);

// --- b/: refused with a clear message, or read safely where harmless --------

// Bad files whose fault does not touch the picture (a wrong file size or
// image size field, odd densities): they are read. Every other b/ file is
// refused.
const std::set<std::string> kReadBad = {"badbitssize", "baddens1", "baddens2", "badfilesize"};

class BadFile : public ::testing::TestWithParam<std::string> {};

TEST_P(BadFile, is_refused_naming_the_file_or_read_when_harmless)
{
    const std::string path = (kSuite / "b" / (GetParam() + ".bmp")).string();
    Bitmap bitmap;
    bitmap.Create(2, 3);
    try {
        bitmap.LoadFromFile(path);
        EXPECT_TRUE(kReadBad.count(GetParam())) << "read, but should be refused";
        EXPECT_EQ(bitmap.Pixels().size(),
                  static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height()));
    } catch (const BmpError& e) {
        EXPECT_FALSE(kReadBad.count(GetParam())) << "refused: " << e.what();
        EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
        EXPECT_NE(e.Fault(), BmpFault::Unreadable) << e.what();
        // A refused load leaves the bitmap as it was.
        EXPECT_EQ(bitmap.Width(), 2);
        EXPECT_EQ(bitmap.Height(), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, BadFile, ::testing::ValuesIn(BmpNames("b")), NameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BadFile);

TEST(BmpSuite, corpus_is_present)
{
    EXPECT_FALSE(BmpNames("g").empty()) << kSuite;
    EXPECT_FALSE(BmpNames("q").empty()) << kSuite;
    EXPECT_FALSE(BmpNames("b").empty()) << kSuite;
    for (const auto& [name, fault] : kRefusedQuestionable)
        EXPECT_TRUE(fs::exists(kSuite / "q" / (name + ".bmp"))) << name;
}

}  // namespace
