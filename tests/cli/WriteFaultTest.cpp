// How ponyaran-render's frame files fare when things go wrong around them: the
// renderer killed at any moment, a link planted at a frame's name, a folder
// that may not be written; and --sync.
#include "platform/Bitmap.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
    int status = -1;
    std::string err;
};

// How the renderer is started.
struct Start {
    // As user and group 65534 when the test runs as root, from a copy in the
    // test's folder: the checkout may lie below a folder that only its owner
    // may enter (root's home, a mktemp -d folder).
    bool ordinaryUser = false;
    const char* tracer = nullptr;   // a program that runs it, strace for one
    const char* out = "/dev/null";  // its standard output
};

class WriteFault : public ::testing::Test {
protected:
    // Starts the renderer with `args`; its standard error goes to a file.
    pid_t Spawn(const std::vector<std::string>& args, const Start& start = {}) const
    {
        std::vector<std::string> all;
        if (start.tracer != nullptr)
            all = {start.tracer, "-f", "-e", "trace=syncfs,fsync,fdatasync,sync", "-o", (dir / "trace").string()};
        all.push_back(start.ordinaryUser ? ReachableCopy() : PONYARAN_RENDER);
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        argv.reserve(all.size() + 1);
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string errFile = (dir / "stderr").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (err < 0 || ::dup2(err, 2) < 0)
                ::_exit(126);
            const int out = ::open(start.out, O_WRONLY);
            if (out < 0 || ::dup2(out, 1) < 0)
                ::_exit(126);
            if (start.ordinaryUser && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(125);
            if (start.tracer != nullptr) {
                // A sanitizer build's leak check cannot run under a tracer.
                const char* asan = std::getenv("ASAN_OPTIONS");
                const std::string options = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
                ::setenv("ASAN_OPTIONS", options.c_str(), 1);
            }
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // The renderer copied into the test's folder, where every user may run it.
    std::string ReachableCopy() const
    {
        const fs::path copy = dir / "bin" / "ponyaran-render";
        if (!fs::exists(copy)) {
            fs::create_directories(copy.parent_path());
            fs::copy_file(PONYARAN_RENDER, copy);
            fs::permissions(copy.parent_path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
            fs::permissions(copy, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        }
        return copy.string();
    }

    Outcome Run(const std::vector<std::string>& args, const Start& start = {}) const
    {
        const pid_t pid = Spawn(args, start);
        int status = 0;
        ::waitpid(pid, &status, 0);
        Outcome o;
        o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        o.err = ReadText(dir / "stderr");
        return o;
    }

    // A 192 x 192 picture whose middle 64 x 64 square (4096 particles) is in
    // colours: the longest render there is.
    fs::path LargePicture(const fs::path& folder) const
    {
        Bitmap b;
        b.Create(192, 192);
        for (int y = 64; y < 128; ++y)
            for (int x = 64; x < 128; ++x)
                b.Canvas().Pixels(x, y,
                                  RGBColor(static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 2), 200));
        fs::path path = folder / "face.bmp";
        b.SaveToFile(path.string());
        return path;
    }

    // A small picture: a few frames.
    fs::path SmallPicture(const fs::path& folder) const
    {
        Bitmap b;
        b.Create(12, 10);
        b.Canvas().Brush.Color = clWhite;
        b.Canvas().FillRect({0, 0, 12, 10});
        for (int x = 3; x < 8; ++x)
            b.Canvas().Pixels(x, 4, RGBColor(static_cast<std::uint8_t>(x * 30), 40, 90));
        fs::path path = folder / "face.bmp";
        b.SaveToFile(path.string());
        return path;
    }

    // The frame files of base "face" in `folder` by name, with their bytes.
    static std::map<std::string, std::string> Frames(const fs::path& folder)
    {
        std::map<std::string, std::string> frames;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("face_", 0) == 0 && name.size() == 12 && entry.path().extension() == ".bmp")
                frames[name] = ReadText(entry.path());
        }
        return frames;
    }

    // The names of temporary files in `folder`.
    static std::vector<std::string> Temporaries(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind(".ponyaran-", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }

    TempFolder tempFolder{"ponyaran-write-fault"};  // PONYARAN_KEEP_TEST_FILES=1 keeps it, to look at the files
    const fs::path& dir = tempFolder.Path();
};

// Killed at any moment, the renderer leaves only whole frames, each the frame
// of its number from an undisturbed run. Its temporary file has no name until
// it is complete: only a kill between naming it and renaming it over the
// frame (two system calls) can leave one, and the next run that writes into
// the folder removes it.
TEST_F(WriteFault, a_kill_at_any_moment_leaves_whole_frames_and_no_lasting_temporary_file)
{
    const fs::path reference = dir / "reference";
    const fs::path killed = dir / "killed";
    fs::create_directory(reference);
    fs::create_directory(killed);
    const fs::path picture = LargePicture(reference);
    fs::copy_file(picture, killed / "face.bmp");

    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(Run({picture.string(), "-q"}).status, 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    const std::map<std::string, std::string> expected = Frames(reference);
    ASSERT_EQ(expected.size(), 46u);

    std::mt19937 random(20240613);
    std::uniform_int_distribution<long> moment(0, took.count());
    const std::string input = (killed / "face.bmp").string();
    int killedWhileRunning = 0;
    std::set<pid_t> killedPids;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const pid_t pid = Spawn({input, "-q"});
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        killedWhileRunning += WIFSIGNALED(status) ? 1 : 0;

        for (const auto& [name, bytes] : Frames(killed)) {
            ASSERT_EQ(expected.count(name), 1u) << name;
            ASSERT_TRUE(bytes == expected.at(name)) << "attempt " << attempt << ": " << name << " differs";
            Bitmap frame;
            ASSERT_NO_THROW(frame.LoadFromFile((killed / name).string())) << name;
        }
        // Temporary files of killed processes only, at most one each.
        killedPids.insert(pid);
        std::set<std::string> owners;
        for (const std::string& name : Temporaries(killed)) {
            const std::string owner = name.substr(10, name.find('-', 10) - 10);
            EXPECT_EQ(killedPids.count(std::stoi(owner)), 1u) << name;
            EXPECT_TRUE(owners.insert(owner).second) << name;
        }
    }
    EXPECT_GT(killedWhileRunning, 0);

    ASSERT_EQ(Run({input, "-q"}).status, 0);
    EXPECT_EQ(Frames(killed), expected);
    EXPECT_TRUE(Temporaries(killed).empty());
}

// Another user may plant a link at a frame's name in a shared folder: the
// frame replaces the link, and the linked file is not touched.
TEST_F(WriteFault, a_link_at_a_frames_name_is_replaced_not_written_through)
{
    const fs::path picture = SmallPicture(dir);
    const fs::path precious = dir / "precious.txt";
    std::ofstream(precious) << "not a frame";
    fs::create_symlink(precious, dir / "face_000.bmp");
    const Outcome o = Run({picture.string(), "-q"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadText(precious), "not a frame");
    EXPECT_FALSE(fs::is_symlink(dir / "face_000.bmp"));
    Bitmap frame;
    EXPECT_NO_THROW(frame.LoadFromFile((dir / "face_000.bmp").string()));
    EXPECT_EQ(frame.Width(), 12);
}

// A writable frame file in a folder that may not be written cannot be
// replaced; the message names the folder as the reason.
TEST_F(WriteFault, a_read_only_folder_is_named_in_the_message)
{
    const fs::path out = dir / "frames";
    fs::create_directory(out);
    const fs::path picture = SmallPicture(dir);
    const fs::path frame = out / "face_000.bmp";
    std::ofstream(frame) << "old";
    ::chmod(frame.c_str(), 0666);
    ::chmod(out.c_str(), 0555);
    ::chmod(dir.c_str(), 0777);  // the renderer writes its messages here
    ::chmod(picture.c_str(), 0644);
    const Outcome o = Run({picture.string(), "-q", "-o", (out / "face").string()}, {true, nullptr});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err,
              "ponyaran-render: " + frame.string() + ": cannot write the file: the folder " + out.string() +
                  " cannot be written (the new file is made there first): Permission denied; no file was written\n");
    EXPECT_EQ(ReadText(frame), "old");
}

// A result that cannot be written to standard output (a full disk under
// `--json > report`) is a failure with the system's reason; the frames are
// written all the same. Nothing to write is no failure.
struct StdoutCase {
    const char* name;
    std::vector<std::string> args;  // after the picture, or alone without it
    bool picture;
    int status;
};

class FullStdout
    : public WriteFault
    , public ::testing::WithParamInterface<StdoutCase> {};

TEST_P(FullStdout, fails_with_the_reason_when_something_was_to_be_written)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full here";
    const StdoutCase& c = GetParam();
    std::vector<std::string> args = c.args;
    if (c.picture)
        args.insert(args.begin(), SmallPicture(dir).string());
    const Outcome o = Run(args, {false, nullptr, "/dev/full"});
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(o.err,
              c.status == 0 ? "" : "ponyaran-render: cannot write to standard output: No space left on device\n");
    if (c.picture) {
        EXPECT_FALSE(Frames(dir).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FullStdout,
                         ::testing::Values(StdoutCase{"json_report", {"--json"}, true, 1},
                                           StdoutCase{"summary", {}, true, 1}, StdoutCase{"help", {"--help"}, false, 1},
                                           StdoutCase{"version", {"--version"}, false, 1},
                                           StdoutCase{"quiet", {"-q"}, true, 0}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// The system calls named in an strace log ("PID name(arguments) = result").
std::vector<std::string> SyncCalls(const std::string& trace)
{
    std::vector<std::string> calls;
    std::size_t start = 0;
    while (start < trace.size()) {
        std::size_t end = trace.find('\n', start);
        if (end == std::string::npos)
            end = trace.size();
        const std::string line = trace.substr(start, end - start);
        start = end + 1;
        // The process id, spaces, then the call's name.
        const std::size_t name = line.find_first_not_of(' ', line.find(' '));
        const std::size_t paren = line.find('(');
        if (name != std::string::npos && paren != std::string::npos && name < paren)
            calls.push_back(line.substr(name, paren - name));
    }
    return calls;
}

// --sync makes the written files durable with one sync of the file system,
// not one per file, and writes the same frames.
TEST_F(WriteFault, sync_syncs_the_file_system_once_and_writes_the_same_frames)
{
    const fs::path plain = dir / "plain";
    const fs::path synced = dir / "synced";
    fs::create_directory(plain);
    fs::create_directory(synced);
    const fs::path picture = SmallPicture(plain);
    fs::copy_file(picture, synced / "face.bmp");
    ASSERT_EQ(Run({picture.string(), "-q", "-f", "bmp,png,gif"}).status, 0);
    const Outcome o = Run({(synced / "face.bmp").string(), "-q", "-f", "bmp,png,gif", "--sync"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Frames(synced), Frames(plain));
    EXPECT_FALSE(Frames(synced).empty());
    EXPECT_EQ(ReadText(synced / "face.gif"), ReadText(plain / "face.gif"));

    if (::access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is not installed: the system calls cannot be counted";
    const Outcome traced = Run({(synced / "face.bmp").string(), "-q", "--sync"}, {false, "/usr/bin/strace"});
    ASSERT_EQ(traced.status, 0) << traced.err;
    const std::string trace = ReadText(dir / "trace");
    if (trace.find("PTRACE") != std::string::npos || trace.empty())
        GTEST_SKIP() << "strace cannot trace here";
    EXPECT_EQ(SyncCalls(trace), std::vector<std::string>{"syncfs"}) << trace;

    // Without --sync nothing is synced.
    ASSERT_EQ(Run({(synced / "face.bmp").string(), "-q"}, {false, "/usr/bin/strace"}).status, 0);
    EXPECT_TRUE(SyncCalls(ReadText(dir / "trace")).empty()) << ReadText(dir / "trace");
}

}  // namespace
