// The sprite sheet's data file as engines read it: frame names, the two
// layouts, the effect's tag and animation, rectangles and durations.
#include "outputs/SpriteSheet.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// `frameName` is the format with placeholders, not a finished name, and `frames` is the length of
// the run.
struct LayoutCase {
    const char* name;
    SheetLayout layout;
    const char* frameName;
    int frames;
};

class SheetData : public ::testing::TestWithParam<LayoutCase> {
protected:
    // The tag differs from the title so that a mix-up of the two shows in the tests below.
    SheetSettings Settings() const
    {
        SheetSettings settings;
        settings.frameName = GetParam().frameName;
        settings.layout = GetParam().layout;
        settings.tag = "antlion";
        settings.title = "face";
        settings.extension = "bmp";
        return settings;
    }

    // The frames in file order, each with its name, whatever the layout.
    static std::vector<std::pair<std::string, Json>> FramesOf(const Json& doc)
    {
        // Both layouts become one list of name and entry pairs, so the tests need not ask which
        // layout they read. In the array the name is a field of the entry; in the hash it is the
        // key.
        std::vector<std::pair<std::string, Json>> frames;
        if (doc["frames"].is_array()) {
            for (const Json& entry : doc["frames"])
                frames.emplace_back(entry["filename"].get<std::string>(), entry);
        } else {
            // The order here is the file's order because Json is ordered_json; the plain nlohmann
            // type would sort the keys and put "10" before "2".
            for (const auto& [name, entry] : doc["frames"].items())
                frames.emplace_back(name, entry);
        }
        return frames;
    }
};

TEST_P(SheetData, names_every_frame_once_in_order_as_the_format_says)
{
    const SheetSettings settings = Settings();
    const int count = GetParam().frames;
    // The frames are 5 by 3 pixels and last 100 ms each, here and in the two tests below.
    const Json doc = Json::parse(SheetJson(settings, count, 5, 3, "face_sheet.png", 100));
    const auto frames = FramesOf(doc);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(count));
    // A set next to the ordered list catches two frames with the same name, which in the hash
    // layout would be one key.
    std::set<std::string> unique;
    for (int i = 0; i < count; ++i) {
        const std::string& name = frames[static_cast<std::size_t>(i)].first;
        EXPECT_EQ(name, SheetFrameName(settings, i));
        unique.insert(name);
        // The array names each frame in it; the hash by its key alone.
        EXPECT_EQ(frames[static_cast<std::size_t>(i)].second.contains("filename"),
                  settings.layout == SheetLayout::Array);
    }
    EXPECT_EQ(unique.size(), frames.size());
    EXPECT_EQ(doc["frames"].is_array(), settings.layout == SheetLayout::Array);
}

TEST_P(SheetData, tags_and_animates_the_whole_run_as_the_effect)
{
    const SheetSettings settings = Settings();
    const int count = GetParam().frames;
    const Json doc = Json::parse(SheetJson(settings, count, 5, 3, "face_sheet.png", 100));
    const Json& meta = doc["meta"];
    ASSERT_EQ(meta["frameTags"].size(), 1u);
    const Json& tag = meta["frameTags"][0];
    EXPECT_EQ(tag["name"], "antlion");
    EXPECT_EQ(tag["from"], 0);
    // The range includes both ends, so a run of 17 frames goes from 0 to 16, and a run of one
    // frame from 0 to 0.
    EXPECT_EQ(tag["to"], count - 1);
    EXPECT_EQ(tag["direction"], "forward");
    // Aseprite's form of a colour: "#rrggbbaa".
    ASSERT_TRUE(tag["color"].is_string());
    EXPECT_EQ(tag["color"].get<std::string>().size(), 9u);
    EXPECT_EQ(meta["layers"], Json::array());
    EXPECT_EQ(meta["slices"], Json::array());
    EXPECT_EQ(meta["scale"], "1");

    // The animation must list the same names in the same order as the frames themselves, so they
    // are collected from the document instead of being built again.
    std::vector<std::string> names;
    for (const auto& [name, entry] : FramesOf(doc))
        names.push_back(name);
    ASSERT_EQ(doc["animations"].size(), 1u);
    EXPECT_EQ(doc["animations"]["antlion"].get<std::vector<std::string>>(), names);
}

TEST_P(SheetData, rectangles_lie_inside_the_sheet_apart_and_last_the_run)
{
    const int count = GetParam().frames;
    const Json doc = Json::parse(SheetJson(Settings(), count, 5, 3, "face_sheet.png", 100));
    const int sheetW = doc["meta"]["size"]["w"];
    const int sheetH = doc["meta"]["size"]["h"];
    // Nearest to square: no count of columns gives a shorter longer side.
    int shortest = std::max(5 * count, 3);
    // Tries every number of columns, rounding the rows up. For 17 frames, three columns give 15 by
    // 18 and four give 20 by 15, so the shortest longer side is 18. The start value is the layout
    // with all frames in one row.
    for (int columns = 1; columns <= count; ++columns)
        shortest = std::min(shortest, std::max(5 * columns, 3 * ((count + columns - 1) / columns)));
    EXPECT_EQ(std::max(sheetW, sheetH), shortest);
    // All the rectangles have one size, so a top left corner that occurs twice would mean two
    // frames on the same place; the set would then be smaller than the run.
    std::set<std::pair<int, int>> corners;
    int total = 0;
    for (const auto& [name, entry] : FramesOf(doc)) {
        const Json& r = entry["frame"];
        EXPECT_EQ(r["w"], 5) << name;
        EXPECT_EQ(r["h"], 3) << name;
        EXPECT_GE(r["x"].get<int>(), 0) << name;
        EXPECT_GE(r["y"].get<int>(), 0) << name;
        EXPECT_LE(r["x"].get<int>() + 5, sheetW) << name;
        EXPECT_LE(r["y"].get<int>() + 3, sheetH) << name;
        corners.emplace(r["x"], r["y"]);
        total += entry["duration"].get<int>();
    }
    EXPECT_EQ(corners.size(), static_cast<std::size_t>(count));
    // No extra time for the last frame is passed, so the durations add up to the plain delay times
    // the count.
    EXPECT_EQ(total, 100 * count);
}

// The counts cover a run of one, runs that leave cells of the grid empty, such as 17 frames in
// three columns of six rows, and a full run of 256.
INSTANTIATE_TEST_SUITE_P(Layouts, SheetData,
                         ::testing::Values(LayoutCase{"hash_default_names", SheetLayout::Hash, "{frame}", 17},
                                           LayoutCase{"array_default_names", SheetLayout::Array, "{frame}", 17},
                                           LayoutCase{"hash_one_frame", SheetLayout::Hash, "{frame}", 1},
                                           LayoutCase{"array_one_full_row", SheetLayout::Array, "{frame}", 16},
                                           LayoutCase{"hash_titled_names_every_step", SheetLayout::Hash,
                                                      "{title}_{frame}.{extension}", 256},
                                           LayoutCase{"array_titled_names", SheetLayout::Array, "{title} {frame}", 40}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(SheetData, hash_keeps_the_frames_in_run_order_in_the_file)
{
    // Readers that walk the object take the file's order: "10" comes after "9".
    const std::string text = SheetJson(SheetSettings{}, 12, 2, 2, "s.png", 100);
    // Sorting the keys as text would put "10" ahead of both "2" and "9". The search finds the
    // first place of each name.
    EXPECT_LT(text.find("\"9\""), text.find("\"10\""));
    EXPECT_LT(text.find("\"1\""), text.find("\"2\""));
}

TEST(SheetData, a_title_that_is_not_utf8_still_gives_json)
{
    SheetSettings settings;
    settings.frameName = "{title}{frame}";
    // The byte FF can never occur in UTF-8, and JSON text must be UTF-8, so the title cannot go
    // into the file as it is.
    settings.title = "f\xFF";
    const Json doc = Json::parse(SheetJson(settings, 2, 2, 2, "s.png", 100));
    // The bad byte becomes U+FFFD, which is EF BF BD in UTF-8, and frame 1 adds its number. The
    // literal is split because a hexadecimal escape takes in every hexadecimal digit after it:
    // "\xBD1" would be read as one escape. The tag is left at its default.
    EXPECT_EQ(doc["animations"]["ponyaran"][1], "f\xEF\xBF\xBD"
                                                "1");
}

// Another test source has a NameCase too; both sit in unnamed namespaces, so they do not clash
// when linked together.
struct NameCase {
    const char* label;
    const char* format;
    const char* title;
    const char* extension;
    int frame;
    const char* name;
};

class FrameName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FrameName, replaces_the_placeholders)
{
    const NameCase& c = GetParam();
    SheetSettings settings;
    settings.frameName = c.format;
    settings.title = c.title;
    settings.extension = c.extension;
    EXPECT_EQ(SheetFrameName(settings, c.frame), c.name);
}

// An empty extension removes the placeholder but not the dot before it, giving "ぽにゃらん 3.". The
// format is read once from left to right: with the title "{frame}" the result is "{frame}/4",
// where repeated replacing would give "4/4".
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameName,
    ::testing::Values(NameCase{"default_first", "{frame}", "face", "bmp", 0, "0"},
                      NameCase{"default_last", "{frame}", "face", "bmp", 255, "255"},
                      NameCase{"all_three", "{title}_{frame}.{extension}", "face", "bmp", 12, "face_12.bmp"},
                      NameCase{"no_extension", "{title} {frame}.{extension}", "ぽにゃらん", "", 3, "ぽにゃらん 3."},
                      NameCase{"frame_twice", "{frame}-{frame}", "face", "bmp", 7, "7-7"},
                      // A title that looks like a placeholder stays as it is.
                      NameCase{"title_not_read_again", "{title}/{frame}", "{frame}", "png", 4, "{frame}/4"}),
    [](const auto& tp) { return std::string(tp.param.label); });

struct FormatCase {
    const char* name;
    const char* format;
    bool ok;
};

class FrameNameFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FrameNameFormat, is_refused_unless_every_frame_gets_its_own_name)
{
    // The function returns a description of the problem, so an empty string means the format is
    // accepted.
    EXPECT_EQ(FrameNameProblem(GetParam().format).empty(), GetParam().ok) << GetParam().format;
}

// Without {frame} every frame would get the same name. Placeholders are matched exactly, so
// "{Frame}" and "{frames}" are refused, and so is any brace left over; doubling braces is no way
// to write a literal one.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameNameFormat,
    ::testing::Values(FormatCase{"frame", "{frame}", true},
                      FormatCase{"all_three", "{title}_{frame}.{extension}", true},
                      FormatCase{"frame_first", "{frame}{title}", true}, FormatCase{"empty", "", false},
                      FormatCase{"no_frame", "{title}.{extension}", false}, FormatCase{"upper_case", "{Frame}", false},
                      FormatCase{"unknown_word", "{frames}", false}, FormatCase{"open_brace_left", "{frame}{", false},
                      FormatCase{"close_brace_left", "{frame}}", false},
                      FormatCase{"doubled_braces", "{{frame}}", false}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
