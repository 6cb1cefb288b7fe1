// The lock of a frame base: its file names the holder while held, goes with
// the holder's release, and a file of that name that is no lock file is
// locked but never written or removed.
#include "platform/BaseLock.h"
#include "platform/Exception.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct LockFileCase {
    const char* name;
    std::optional<std::string> before;  // the lock file's bytes before, if there is one
    bool lockFile;                      // a lock file (made, or left by a run that was killed)
};

class LockFile : public ::testing::TestWithParam<LockFileCase> {
protected:
    TempFolder folder{"ponyaran-base-lock"};
};

TEST_P(LockFile, names_its_holder_and_goes_on_release_unless_it_is_a_users_file)
{
    const LockFileCase& c = GetParam();
    const fs::path file = folder.Path() / ".face.lock";
    if (c.before)
        std::ofstream(file, std::ios::binary) << *c.before;
    const std::string base = (folder.Path() / "face").string();
    const std::string self = std::to_string(::getpid());
    {
        const BaseLock lock(base, {});
        EXPECT_EQ(Read(file), c.lockFile ? self + " platform_test\n" : *c.before);
        // A second run of the base, in this process too, finds it held.
        try {
            const BaseLock second(base, {});
            ADD_FAILURE() << "a held base was locked twice";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      base + ": another " +
                          (c.lockFile ? "platform_test (pid " + self + ") is writing these frames"
                                      : "program is writing these frames (it holds " + file.string() + ")") +
                          "; nothing was written");
        }
    }
    EXPECT_EQ(fs::exists(file), !c.lockFile);
    if (!c.lockFile) {
        EXPECT_EQ(Read(file), *c.before);
    }
    // Released: the base can be locked again.
    EXPECT_NO_THROW(BaseLock(base, {}));
}

INSTANTIATE_TEST_SUITE_P(Cases, LockFile,
                         ::testing::Values(LockFileCase{"none_before", std::nullopt, true},
                                           LockFileCase{"left_by_a_killed_run", "4194303 ponyaran-render\n", true},
                                           LockFileCase{"a_shorter_record_left_by_a_killed_run", "7 ponyaran\n", true},
                                           LockFileCase{"a_users_notes", "my notes\n", false},
                                           LockFileCase{"a_users_empty_file", "", false},
                                           LockFileCase{"a_record_without_its_newline", "12 ponyaran", false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
