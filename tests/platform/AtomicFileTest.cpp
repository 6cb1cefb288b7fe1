// Replacing an existing file behaves as writing over it would.
#include "platform/AtomicFile.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "ponyaran-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
    const std::vector<std::uint8_t> bytes{'n', 'e', 'w'};
};

TEST_F(AtomicFile, keeps_the_permissions_of_the_file_it_replaces)
{
    const fs::path file = dir / "frame.bmp";
    std::ofstream(file) << "old";
    ::chmod(file.c_str(), 0640);
    WriteFileAtomically(file.string(), bytes);
    EXPECT_EQ(Read(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(AtomicFile, writes_through_a_symbolic_link_and_keeps_the_link)
{
    const fs::path real = dir / "real.bmp";
    const fs::path link = dir / "link.bmp";
    std::ofstream(real) << "old";
    fs::create_symlink(real, link);
    WriteFileAtomically(link.string(), bytes);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(real), "new");
}

TEST_F(AtomicFile, leaves_no_temporary_file_behind)
{
    WriteFileAtomically((dir / "a.bmp").string(), bytes);
    EXPECT_THROW(WriteFileAtomically((dir / "missing" / "b.bmp").string(), bytes), Exception);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"a.bmp"});
}

TEST_F(AtomicFile, refuses_a_file_that_may_not_be_written)
{
    const fs::path file = dir / "locked.bmp";
    std::ofstream(file) << "old";
    ::chmod(file.c_str(), 0444);
    if (::access(file.c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user may write any file (root): nothing is locked for it";
    try {
        WriteFileAtomically(file.string(), bytes);
        FAIL() << "a read-only file was replaced";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("locked.bmp: cannot write the file: Permission denied"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(Read(file), "old");
}

} // namespace
