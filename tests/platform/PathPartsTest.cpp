#include "platform/PathParts.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// The folder's own limit, in a folder that exists and below one that does
// not yet (asked of the nearest that does); the longest name is the one named.
TEST(NameTooLong, names_the_longest_name_over_the_limit_and_the_limit)
{
    TempFolder folder{"ponyaran-path-parts"};
    for (const std::string& in : {folder.Path().string(), (folder.Path() / "not" / "yet").string()}) {
        SCOPED_TRACE(in);
        const std::string fits = in + "/" + std::string(255, 'a');
        const std::string over = in + "/" + std::string(256, 'b');
        const std::string longest = in + "/" + std::string(300, 'c');
        EXPECT_EQ(NameTooLong({fits, in + "/face_000.bmp"}), "");
        EXPECT_EQ(NameTooLong({fits, over}),
                  over + ": the file name is 256 bytes long, longer than the 255 bytes a file name may have here");
        EXPECT_EQ(NameTooLong({over, longest, fits}).rfind(longest + ": the file name is 300 bytes long", 0), 0u);
    }
}

TEST(NameTooLong, names_a_path_longer_than_the_system_takes)
{
    std::string path = "/tmp";
    while (path.size() < PATH_MAX)
        path += "/" + std::string(200, 'd');
    EXPECT_EQ(NameTooLong({"/tmp/face.bmp", path}), path + ": the path is " + std::to_string(path.size()) +
                                                        " bytes long, longer than the " + std::to_string(PATH_MAX - 1) +
                                                        " bytes a path may have");
    EXPECT_EQ(NameTooLong({path.substr(0, PATH_MAX - 1)}), "");
}

}  // namespace
