/*
 * Checks how output paths are derived from a picture's path and how they are traced back to it.
 * FrameBasePathOf cuts the path down to a base, FrameFileName and PngFrameFileName add a number
 * and an extension to that base, and BasesNaming goes the other way, from a file name to the bases
 * that could have given it. Most tests run over tables of cases, each table bound to one fixture
 * class. The frame order decides the numbers in both directions: frame f is numbered f when
 * ascending and 256 - f when descending.
 */
#include "outputs/FrameNames.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

// The parameter is a pair: the picture's path and the base expected from it.
class BasePath : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(BasePath, drops_the_last_four_characters)
{
    const auto [name, base] = GetParam();
    EXPECT_EQ(FrameBasePathOf(name), base);
}

// Names of four characters or fewer leave an empty base. "ぽにゃらん" has five characters, so one
// stays, though each takes several bytes. The tests are named by index because googletest allows
// only letters, digits and underscores in a name, which rules out these paths.
INSTANTIATE_TEST_SUITE_P(Names, BasePath,
                         ::testing::Values(std::make_tuple("C:\\pics\\face.bmp", "C:\\pics\\face"),
                                           std::make_tuple("/pics/face.BMP", "/pics/face"),
                                           // Whatever the four are: nothing checks for ".bmp".
                                           std::make_tuple("/pics/face.jpeg", "/pics/face."),
                                           std::make_tuple("/pics/face.bm", "/pics/fac"),
                                           std::make_tuple("/pics/facebmp", "/pics/fac"), std::make_tuple(".bmp", ""),
                                           std::make_tuple("abc", ""), std::make_tuple("", ""),
                                           // Characters, not bytes: a multi-byte character is never cut.
                                           std::make_tuple("/pics/顔.bmp", "/pics/顔"),
                                           std::make_tuple("/pics/名前.ビット", "/pics/名前"),
                                           std::make_tuple("/pics/ぽにゃらん", "/pics/ぽ"),
                                           std::make_tuple("ぽにゃら", ""), std::make_tuple("/é/😀.bmp", "/é/😀")),
                         [](const auto& tp) { return "name_" + std::to_string(tp.index); });

// `title` is expected without the folder and `extension` without its dot.
struct PictureNameCase {
    const char* name;
    const char* picture;
    const char* title;
    const char* extension;
};

// Unlike the base path above, title and extension do depend on a dot: "sprite.bm" gives "sprite",
// where dropping four characters would leave "sprit".
class PictureName : public ::testing::TestWithParam<PictureNameCase> {};

TEST_P(PictureName, splits_into_title_and_extension)
{
    EXPECT_EQ(PictureTitle(GetParam().picture), GetParam().title);
    EXPECT_EQ(PictureExtension(GetParam().picture), GetParam().extension);
}

// The last dot of the file name splits it, so "x.tar.png" keeps "x.tar" as title. A dot in a
// folder's name or at the very start of the file name does not split.
INSTANTIATE_TEST_SUITE_P(Cases, PictureName,
                         ::testing::Values(PictureNameCase{"in_a_folder", "art/face.bmp", "face", "bmp"},
                                           PictureNameCase{"no_extension", "face", "face", ""},
                                           PictureNameCase{"short_extension", "sprite.bm", "sprite", "bm"},
                                           PictureNameCase{"two_dots", "x.tar.png", "x.tar", "png"},
                                           PictureNameCase{"dot_in_the_folder", "a.b/face", "face", ""},
                                           PictureNameCase{"hidden_file", ".hidden", ".hidden", ""},
                                           PictureNameCase{"japanese", "ぽにゃらん.PNG", "ぽにゃらん", "PNG"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// Serves the BMP and the PNG suite alike; only the expected name differs in its digits and
// extension.
struct NameCase {
    FrameOrder order;
    int frame;
    const char* name;
};

class BmpFrameName : public ::testing::TestWithParam<NameCase> {};

// Hexadecimal digits must be upper case and padded to three places, since the whole path is
// compared.
TEST_P(BmpFrameName, is_base_underscore_three_hex_digits)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(FrameFileName("C:\\pics\\face", c.frame, c.order), c.name);
}

// Descending numbers are 256 - frame: frame 0 gives 256, which is 100 in hexadecimal, frame 246
// gives 10, which is 00A, and frame 255 gives 1. Ascending frame 171 is 10 * 16 + 11, so 0AB.
INSTANTIATE_TEST_SUITE_P(Names, BmpFrameName,
                         ::testing::Values(NameCase{FrameOrder::Ascending, 0, "C:\\pics\\face_000.bmp"},
                                           NameCase{FrameOrder::Ascending, 9, "C:\\pics\\face_009.bmp"},
                                           NameCase{FrameOrder::Ascending, 10, "C:\\pics\\face_00A.bmp"},
                                           NameCase{FrameOrder::Ascending, 171, "C:\\pics\\face_0AB.bmp"},
                                           NameCase{FrameOrder::Ascending, 255, "C:\\pics\\face_0FF.bmp"},
                                           NameCase{FrameOrder::Descending, 0, "C:\\pics\\face_100.bmp"},
                                           NameCase{FrameOrder::Descending, 1, "C:\\pics\\face_0FF.bmp"},
                                           NameCase{FrameOrder::Descending, 246, "C:\\pics\\face_00A.bmp"},
                                           NameCase{FrameOrder::Descending, 255, "C:\\pics\\face_001.bmp"}),
                         [](const auto& tp) {
                             // Order and frame together are unique within the table, giving names
                             // such as "asc_171" and "desc_246".
                             return std::string(tp.param.order == FrameOrder::Ascending ? "asc_" : "desc_") +
                                    std::to_string(tp.param.frame);
                         });

// A fixture of its own, though the parameter type is the same: an instantiation is tied to one
// fixture, so sharing it would run the BMP cases against the PNG names.
class PngFrameName : public ::testing::TestWithParam<NameCase> {};

// Three places are enough in decimal too, as the highest number is 256.
TEST_P(PngFrameName, is_base_underscore_three_decimal_digits)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(PngFrameFileName("/pics/face", c.frame, c.order), c.name);
}

// The same numbers as the BMP series, written in decimal.
INSTANTIATE_TEST_SUITE_P(Names, PngFrameName,
                         ::testing::Values(NameCase{FrameOrder::Ascending, 0, "/pics/face_000.png"},
                                           NameCase{FrameOrder::Ascending, 9, "/pics/face_009.png"},
                                           NameCase{FrameOrder::Ascending, 10, "/pics/face_010.png"},
                                           NameCase{FrameOrder::Ascending, 171, "/pics/face_171.png"},
                                           NameCase{FrameOrder::Ascending, 255, "/pics/face_255.png"},
                                           NameCase{FrameOrder::Descending, 0, "/pics/face_256.png"},
                                           NameCase{FrameOrder::Descending, 1, "/pics/face_255.png"},
                                           NameCase{FrameOrder::Descending, 246, "/pics/face_010.png"},
                                           NameCase{FrameOrder::Descending, 255, "/pics/face_001.png"}),
                         [](const auto& tp) {
                             // The labels may repeat those of the BMP suite, because the fixture's
                             // name is part of the full test name.
                             return std::string(tp.param.order == FrameOrder::Ascending ? "asc_" : "desc_") +
                                    std::to_string(tp.param.frame);
                         });

// An empty base does occur: FrameBasePathOf gives one for a path of four characters or fewer. The
// underscore and number must still follow.
TEST(FrameNameBase, an_empty_base_gives_a_bare_name)
{
    EXPECT_EQ(FrameFileName("", 0, FrameOrder::Ascending), "_000.bmp");
}

}  // namespace

namespace {

// Holds each output kind, so the names tried below include the unnumbered ones, such as the
// sheet's, beside the numbered frames.
const OutputSet EveryKind = OutputSet::All();

// Every name a run of any kinds gives leads back to its own base alone: the
// names of two different bases never meet, which lets a call compare its
// pictures by their bases.
TEST(BasesNaming, every_name_of_a_run_leads_back_to_its_base_alone)
{
    // "face_0" already looks partly numbered, and "" and "dir/" have no title, so these bases are
    // the likeliest to be split at the wrong place: "face_0_000.bmp" must lead to "face_0", not to
    // "face". Comparing with a list of one also fails if a second base is found.
    for (const FrameOrder order : {FrameOrder::Ascending, FrameOrder::Descending})
        for (const std::string base : {"art/face", "face_0", "", "dir/"})
            for (const std::string& name : NamesARunMayWrite(base, EveryKind, order))
                ASSERT_EQ(BasesNaming(name, EveryKind, order), std::vector<std::string>{base}) << name;
}

// An empty `bases` means that no run with this set and order writes the name. That differs from a
// list holding one empty string, which means that the run with the empty base does.
struct NamingCase {
    const char* name;
    OutputSet set;
    FrameOrder order;
    std::vector<std::string> bases;
};

// The set and the order are part of the question: the same file name can belong to a run under one
// pair and to none under another.
class NameOfNoRun : public ::testing::TestWithParam<NamingCase> {};

TEST_P(NameOfNoRun, leads_to_the_bases_that_give_it)
{
    const NamingCase& c = GetParam();
    EXPECT_EQ(BasesNaming(c.name, c.set, c.order), c.bases);
}

// Narrow sets show that a name counts only if its kind is being written: "face.gif" leads to a
// base with the second set and to none with the first.
const OutputSet BmpOnly{OutputKind::Bmp};
const OutputSet PngAndGif{OutputKind::Png, OutputKind::Gif};

// Numbers run from 0 to 255 ascending and from 256 to 1 descending, so 000 is refused in one order
// and 100 hexadecimal in the other. Lower-case "0ff" and a hexadecimal "00A" in a PNG name are
// refused as well, because no run writes them. "face.bmp" has no number and so matches no kind.
INSTANTIATE_TEST_SUITE_P(Cases, NameOfNoRun,
                         ::testing::Values(NamingCase{"a/face_0FF.bmp", BmpOnly, FrameOrder::Ascending, {"a/face"}},
                                           // 256 is only the first frame counting down.
                                           NamingCase{"face_100.bmp", BmpOnly, FrameOrder::Ascending, {}},
                                           NamingCase{"face_100.bmp", BmpOnly, FrameOrder::Descending, {"face"}},
                                           NamingCase{"face_000.bmp", BmpOnly, FrameOrder::Descending, {}},
                                           NamingCase{"face_0ff.bmp", BmpOnly, FrameOrder::Ascending, {}},
                                           NamingCase{"face_00A.png", PngAndGif, FrameOrder::Ascending, {}},
                                           NamingCase{"face_256.png", PngAndGif, FrameOrder::Descending, {"face"}},
                                           NamingCase{"face.gif", PngAndGif, FrameOrder::Ascending, {"face"}},
                                           NamingCase{"face.gif", BmpOnly, FrameOrder::Ascending, {}},
                                           NamingCase{"face_sheet.png", PngAndGif, FrameOrder::Ascending, {}},
                                           NamingCase{"face_sheet.png", EveryKind, FrameOrder::Ascending, {"face"}},
                                           NamingCase{"_000.bmp", BmpOnly, FrameOrder::Ascending, {""}},
                                           NamingCase{"face.bmp", EveryKind, FrameOrder::Ascending, {}}),
                         [](const auto& tp) { return "case_" + std::to_string(tp.index); });

}  // namespace
