/*
 * Runs InputFile against real files and other file system entries made in a temporary folder.
 * Reading takes two steps that share one buffer: ReadUpTo fetches the head, then ReadRest appends
 * what is left unless the file exceeds a limit. Refusals are checked by fault code and by exact
 * message, which starts with the path. ByteCountText is tested apart, without files.
 */
#include "platform/InputFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class InputFileRead : public ::testing::Test {
protected:
    std::string File(const std::string& name, const std::string& text) const
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is returned.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }

    TempFolder folder{"ponyaran-input"};
    // Bound to the path inside folder, so it must stay declared after it: members are initialised
    // in declaration order.
    const fs::path& dir = folder.Path();
};

TEST_F(InputFileRead, reads_the_head_and_then_the_rest_into_one_buffer)
{
    InputFile file(File("a.bmp", "BM and the rest"));
    EXPECT_EQ(file.Size(), 15u);
    std::vector<std::uint8_t> bytes;
    file.ReadUpTo(bytes, 2);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "BM");
    // Two bytes are already in the buffer and 13 remain; a limit equal to the full size of 15 is
    // accepted.
    file.ReadRest(bytes, 15, "that fit");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "BM and the rest");
}

TEST_F(InputFileRead, a_head_longer_than_the_file_is_the_whole_file)
{
    InputFile file(File("short.bmp", "B"));
    std::vector<std::uint8_t> bytes;
    file.ReadUpTo(bytes, 256);
    // The head asked for 256 bytes and got 1, so the end was reached and even a limit of 0 raises
    // no error.
    file.ReadRest(bytes, 0, "never looked at: the file has ended");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "B");
}

TEST_F(InputFileRead, a_file_over_the_limit_is_refused_before_the_rest_is_read)
{
    const std::string path = File("big.bmp", std::string(100, 'x'));
    InputFile file(path);
    std::vector<std::uint8_t> bytes;
    file.ReadUpTo(bytes, 10);
    try {
        file.ReadRest(bytes, 64, "that fit in a test");
        FAIL() << "read a file over the limit";
    } catch (const InputFileError& e) {
        EXPECT_EQ(e.Fault(), InputFault::TooLarge);
        EXPECT_EQ(std::string(e.what()), path + ": the file is larger than the 64 bytes that fit in a test");
    }
    // The refusal leaves the buffer holding just the 10 bytes of the head.
    EXPECT_EQ(bytes.size(), 10u);
}

struct NotAFileCase {
    const char* name;
    const char* message;  // after "PATH: "
};

// Adds WithParamInterface rather than TestWithParam, which would bring in a second ::testing::Test
// base beside the fixture's.
class NotAFile
    : public InputFileRead
    , public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(NotAFile, is_refused_when_opened)
{
    std::string path = (dir / "in").string();
    const std::string kind = GetParam().name;
    // The case name decides what is put at the path; "missing" matches no branch, so nothing is
    // created there.
    if (kind == "folder")
        fs::create_directory(path);
    else if (kind == "fifo")
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    else if (kind == "device")
        path = "/dev/null";
    try {
        InputFile file(path);
        FAIL() << "opened " << path;
    } catch (const InputFileError& e) {
        EXPECT_EQ(e.Fault(), InputFault::Unreadable);
        EXPECT_EQ(std::string(e.what()), path + ": " + GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotAFile,
    ::testing::Values(NotAFileCase{"missing", "cannot open the file: No such file or directory"},
                      NotAFileCase{"folder", "cannot read the file: it is a folder"},
                      NotAFileCase{"fifo", "cannot read the file: it is a FIFO (a named pipe), not a regular file"},
                      NotAFileCase{"device", "cannot read the file: it is a device, not a regular file"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(ByteCount, names_round_sizes_in_their_unit)
{
    EXPECT_EQ(ByteCountText(std::uint64_t{512} << 20), "512 MiB");
    EXPECT_EQ(ByteCountText(std::uint64_t{3} * 1024), "3 KiB");
    EXPECT_EQ(ByteCountText(1), "1 byte");
    // Not a multiple of 1024, so it stays in bytes.
    EXPECT_EQ(ByteCountText(1500), "1500 bytes");
}

}  // namespace
