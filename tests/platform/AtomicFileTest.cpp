// Replacing a file: never half-written, never through a link, and nothing
// left behind, with an unnamed temporary file and with a named one.
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Keeps the folder and helpers apart from gtest's base classes, so that plain tests and both kinds
// of parameterised test can share them.
class AtomicFileBase {
protected:
    static std::string Read(const fs::path& path)
    {
        // A file that cannot be opened reads as an empty string, which no test expects, so a
        // vanished file fails the comparison.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        // Lists hidden files as well, so a forgotten temporary file shows up. The iterator's order
        // is unspecified, hence the sort.
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder temp{"ponyaran-atomic"};
    // Bound from temp, which must therefore be declared, and so constructed, first.
    const fs::path& dir = temp.Path();
    const std::vector<std::uint8_t> bytes{'n', 'e', 'w'};
};

class AtomicFile
    : public AtomicFileBase
    , public ::testing::Test {};

// The same behaviour whichever temporary file the write uses.
class EitherTemporary
    : public AtomicFileBase
    , public ::testing::TestWithParam<TemporaryFile> {
protected:
    void Write(const fs::path& path, const std::vector<std::uint8_t>& data) const
    {
        WriteFileAtomically(path.string(), data.data(), data.size(), GetParam());
    }
};

TEST_P(EitherTemporary, keeps_the_permissions_of_the_file_it_replaces)
{
    const fs::path file = dir / "frame.bmp";
    std::ofstream(file) << "old";
    ::chmod(file.c_str(), 0640);
    Write(file, bytes);
    EXPECT_EQ(Read(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // 0640 is not what a new file gets under the common umask 022, which is 0644, so a match shows
    // the mode was carried over.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"frame.bmp"});
}

struct ModeCase {
    const char* name;
    mode_t mode;        // of the file that is replaced
    bool anotherUsers;  // the file belongs to user 65534
    mode_t expected;    // of the new file; 0 for the default mode (0666 less the umask)
};

class ReplacedMode
    : public AtomicFileBase
    , public ::testing::TestWithParam<std::tuple<TemporaryFile, ModeCase>> {};

// A file planted in a shared folder lends its replacement nothing: only the
// permission bits of the user's own file carry over, never set-user-ID,
// set-group-ID or sticky bits.
TEST_P(ReplacedMode, takes_only_the_permission_bits_of_the_users_own_file)
{
    const auto& [temporary, c] = GetParam();
    if (c.anotherUsers && ::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file of another user";
    const fs::path file = dir / "frame.bmp";
    std::ofstream(file) << "old";
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.anotherUsers) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    WriteFileAtomically(file.string(), bytes.data(), bytes.size(), temporary);
    EXPECT_EQ(Read(file), "new");
    // umask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask 07777 takes in the set-user-ID, set-group-ID and sticky bits, so a leaked 04777
    // would not pass as 0777. Under umask 022 an expected 0 stands for 0644.
    EXPECT_EQ(st.st_mode & 07777, c.expected != 0 ? c.expected : 0666 & ~mask);
    // Replacing makes a new file, so it belongs to the writing user even where the old one was
    // user 65534's.
    EXPECT_EQ(st.st_uid, ::geteuid());
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacedMode,
                         ::testing::Combine(::testing::Values(TemporaryFile::Unnamed, TemporaryFile::Named),
                                            ::testing::Values(ModeCase{"own_0640", 0640, false, 0640},
                                                              ModeCase{"own_setuid_4777", 04777, false, 0777},
                                                              ModeCase{"own_setgid_2755", 02755, false, 0755},
                                                              ModeCase{"own_sticky_1700", 01700, false, 0700},
                                                              ModeCase{"anothers_setuid_4777", 04777, true, 0},
                                                              ModeCase{"anothers_0600", 0600, true, 0})),
                         [](const auto& tp) {
                             return std::string(std::get<0>(tp.param) == TemporaryFile::Unnamed ? "unnamed_"
                                                                                                : "named_") +
                                    std::get<1>(tp.param).name;
                         });

// In a shared folder another user may plant a link at a frame's name: the
// write replaces the link and never touches the file it points to.
TEST_P(EitherTemporary, replaces_a_symbolic_link_and_leaves_its_target_alone)
{
    const fs::path target = dir / "precious.txt";
    const fs::path link = dir / "f_000.bmp";
    std::ofstream(target) << "precious";
    ::chmod(target.c_str(), 0600);
    fs::create_symlink(target, link);
    Write(link, bytes);
    // is_symlink looks at the name itself without following it, while Read would follow a link;
    // together they show that a regular file now stands there.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(Read(link), "new");
    EXPECT_EQ(Read(target), "precious");
    EXPECT_EQ(Names(), (std::vector<std::string>{"f_000.bmp", "precious.txt"}));
}

TEST_P(EitherTemporary, leaves_no_temporary_file_behind)
{
    Write(dir / "a.bmp", bytes);
    EXPECT_THROW(Write(dir / "missing" / "b.bmp", bytes), Exception);
    fs::create_directory(dir / "c.bmp");
    // A folder already holds the target's name, so the new file cannot take its place.
    EXPECT_THROW(Write(dir / "c.bmp", bytes), Exception);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.bmp", "c.bmp"}));
}

// A write that fails half-way (the file size limit is hit) keeps the old file.
TEST_P(EitherTemporary, a_write_that_fails_half_way_keeps_the_old_file)
{
    const fs::path file = dir / "frame.bmp";
    std::ofstream(file) << "old";
    const std::vector<std::uint8_t> big(std::size_t{64} * 1024, 7);
    const std::string message = ErrorUnderFileSizeLimit([&] { Write(file, big); });
    EXPECT_NE(message.find("frame.bmp: cannot write the file: " + std::string(std::strerror(EFBIG))), std::string::npos)
        << message;
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"frame.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, EitherTemporary, ::testing::Values(TemporaryFile::Unnamed, TemporaryFile::Named),
                         [](const auto& kind) {
                             return std::string(kind.param == TemporaryFile::Unnamed ? "unnamed" : "named");
                         });

// Runs `body` in a child process, as an ordinary user when this one is root
// (root may write any file and folder); returns what `body` returned.
std::string AsOrdinaryUser(const std::function<std::string()>& body)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    // The forked child gives up its rights for good, so the test process keeps its own. Only the
    // returned text comes back, through the pipe; a failed expectation inside body would be lost
    // with the child.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string result = "could not become an ordinary user";
        // The group goes first: once setuid has given up root, setgid would no longer be
        // permitted.
        if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0))
            result = body();
        // The child then leaves through _exit, which runs no destructors or exit handlers and
        // flushes no copied stdio buffers; those belong to the parent.
        const ssize_t put = ::write(pipeFds[1], result.data(), result.size());
        ::_exit(put == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buffer[512];
    // read returns 0 only once every write end is closed, so the parent closed its own above and
    // the child's goes when it exits.
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    // Waiting comes after the pipe is drained; a child blocked on a full pipe would never end.
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

// What writing `file` as an ordinary user says, after `before` ran as that
// user; "the file was written" when nothing refused it.
std::string WriteAsOrdinaryUser(
    const fs::path& file, const std::vector<std::uint8_t>& bytes, const std::function<void()>& before = [] {})
{
    return AsOrdinaryUser([&]() -> std::string {
        before();
        try {
            WriteFileAtomically(file.string(), bytes);
            return "the file was written";
        } catch (const Exception& e) {
            return e.what();
        }
    });
}

TEST_F(AtomicFile, refuses_a_file_that_may_not_be_written)
{
    const fs::path file = dir / "locked.bmp";
    std::ofstream(file) << "old";
    ::chmod(file.c_str(), 0444);
    ::chmod(dir.c_str(), 0777);
    const std::string message = WriteAsOrdinaryUser(file, bytes);
    EXPECT_NE(message.find("locked.bmp: cannot write the file: Permission denied"), std::string::npos) << message;
    EXPECT_EQ(Read(file), "old");
}

// A thread whose last file took a free name tries the next name at once and
// looks at what stands there only when the name turns out to be taken; what
// it finds there is then handled as when it is looked at first.
TEST_F(AtomicFile, a_taken_name_after_a_free_one_gets_the_same_checks)
{
    int written = 0;
    const auto freeName = [&] { WriteFileAtomically((dir / ("free" + std::to_string(written++))).string(), bytes); };

    const fs::path own = dir / "own.bmp";
    std::ofstream(own) << "old";
    ::chmod(own.c_str(), 0640);
    freeName();
    WriteFileAtomically(own.string(), bytes);
    EXPECT_EQ(Read(own), "new");
    struct stat st {};
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const fs::path target = dir / "precious.txt";
    const fs::path link = dir / "link.bmp";
    std::ofstream(target) << "precious";
    fs::create_symlink(target, link);
    freeName();
    WriteFileAtomically(link.string(), bytes);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(Read(target), "precious");

    fs::create_directory(dir / "folder.bmp");
    freeName();
    try {
        WriteFileAtomically((dir / "folder.bmp").string(), bytes);
        ADD_FAILURE() << "a folder was replaced";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("(a folder of that name is in the way)"), std::string::npos) << e.what();
    }

    const fs::path locked = dir / "locked.bmp";
    std::ofstream(locked) << "old";
    ::chmod(locked.c_str(), 0444);
    ::chmod(dir.c_str(), 0777);
    const std::string message = WriteAsOrdinaryUser(locked, bytes, freeName);
    EXPECT_NE(message.find("locked.bmp: cannot write the file: Permission denied"), std::string::npos) << message;
    EXPECT_EQ(Read(locked), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder.bmp", "free0", "free1", "free2", "free3", "link.bmp",
                                                 "locked.bmp", "own.bmp", "precious.txt"}));
}

// A write that fails (the file size limit is hit) right after a free name
// still names a folder that stands in the way, as when the name is looked at
// first, and leaves nothing behind.
TEST_F(AtomicFile, a_failed_write_after_a_free_name_names_the_folder_in_the_way)
{
    WriteFileAtomically((dir / "free.bmp").string(), bytes);
    fs::create_directory(dir / "folder.bmp");
    const std::vector<std::uint8_t> big(std::size_t{64} * 1024, 7);
    const std::string message =
        ErrorUnderFileSizeLimit([&] { WriteFileAtomically((dir / "folder.bmp").string(), big); });
    EXPECT_NE(message.find("folder.bmp: cannot write the file: " + std::string(std::strerror(EISDIR)) +
                           " (a folder of that name is in the way)"),
              std::string::npos)
        << message;
    EXPECT_TRUE(fs::is_directory(dir / "folder.bmp"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder.bmp", "free.bmp"}));
}

// The temporary file is made in the target's folder: a writable file in a
// folder that may not be written cannot be replaced, and the message says so.
TEST_F(AtomicFile, a_read_only_folder_is_named_as_the_reason)
{
    const fs::path folder = dir / "frames";
    fs::create_directory(folder);
    const fs::path file = folder / "f_000.bmp";
    std::ofstream(file) << "old";
    ::chmod(file.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    ::chmod(dir.c_str(), 0755);
    const std::string message = WriteAsOrdinaryUser(file, bytes);
    EXPECT_EQ(message, file.string() + ": cannot write the file: the folder " + folder.string() +
                           " cannot be written (the new file is made there first): Permission denied");
    EXPECT_EQ(Read(file), "old");
}

// The id of a process that has ended.
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // The wait reaps the child; until then an ended process remains as a zombie and its id still
    // counts as in use.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(AtomicFile, removes_only_the_temporary_files_of_ended_processes)
{
    const std::string ended = std::to_string(EndedProcess());
    const std::string self = std::to_string(::getpid());
    // The order matters: the first two are to be removed, the third is locked below, and kept is
    // taken from the third on.
    const std::vector<std::string> names{
        ".ponyaran-" + ended + "-0.tmp",      // removed
        ".ponyaran-" + ended + "-17.tmp",     // removed
        ".ponyaran-" + ended + "-9.tmp",      // held open and locked by a process: kept
        ".ponyaran-" + self + "-123456.tmp",  // this process's own: kept
        ".ponyaran-" + ended + "-x.tmp",      // not a temporary file's name: kept
        ".ponyaran-" + ended + ".tmp",        // nor this
        "notes.tmp",
    };
    for (const std::string& name : names)
        std::ofstream(dir / name) << "part of a frame";
    // flock belongs to this open file, so it also conflicts with another open of the same file by
    // this very process. The descriptor stays open until after the removal, since closing it drops
    // the lock.
    const int held = ::open((dir / names[2]).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.string()), 2);
    ::close(held);
    std::vector<std::string> kept(names.begin() + 2, names.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(), kept);
    // A folder that does not exist counts as nothing removed, without an exception.
    EXPECT_EQ(RemoveStaleTemporaryFiles((dir / "missing").string()), 0);
}

TEST_F(AtomicFile, the_first_write_into_a_folder_removes_stale_temporary_files)
{
    const std::string stale = ".ponyaran-" + std::to_string(EndedProcess()) + "-4.tmp";
    std::ofstream(dir / stale) << "part of a frame";
    WriteFileAtomically((dir / "f_000.bmp").string(), bytes);
    EXPECT_EQ(Names(), std::vector<std::string>{"f_000.bmp"});
}

TEST_F(AtomicFile, make_durable_syncs_written_files_and_names_a_folder_it_cannot_open)
{
    const std::vector<std::string> files{(dir / "a.bmp").string(), (dir / "b.bmp").string()};
    for (const std::string& file : files)
        WriteFileAtomically(file, bytes);
    EXPECT_NO_THROW(MakeDurable(files));
    EXPECT_NO_THROW(MakeDurable({}));
    const std::string missing = (dir / "gone").string();
    try {
        MakeDurable({missing + "/c.bmp"});
        FAIL() << "a missing folder was synced";
    } catch (const Exception& e) {
        // The message names the folder, without c.bmp.
        EXPECT_EQ(std::string(e.what()), missing + ": cannot make the written files durable: " + std::strerror(ENOENT));
    }
}

}  // namespace
