// ponyaran-render as a user meets it: run as a program, its exit status, its
// messages and the files it leaves.
#include "outputs/OutputKinds.h"
#include "outputs/PngFile.h"
#include "particles/Engine.h"
#include "particles/Limits.h"
#include "particles/Particle.h"
#include "particles/Random.h"
#include "platform/BaseLock.h"
#include "runloop/Run.h"
#include "tests/tools/PeerDecoders.h"
#include "tests/tools/PillowDecode.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Runs the renderer as a child process on small pictures and judges it by its exit status, its two
// output streams, its peak memory and the files it leaves. Each test gets a fresh folder from the
// Render fixture: it first draws its pictures there, then starts the child, which fills an
// Outcome, then reads the folder back. Files stay between the calls of one test, so a later call
// sees what an earlier one wrote. Pixels and bytes are checked against the run loop driven in this
// process, decoders from other libraries, and pinned digests. Tables of cases feed the
// parameterised tests, and a case's name becomes part of the test's name.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// What one run of the child gave. The status stays -1 when the child could not be started, so a
// comparison with a real exit status fails by itself. A child ended by a signal reports 128 plus
// the signal's number, as shells do.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    long peakKiB = 0;     // the child's peak resident memory
    bool killed = false;  // it outlived the time bound of the harness
};

// Far more than any run of these tests takes, even in the sanitizer build: a
// child still running then is stuck, and is killed.
constexpr auto ChildTimeBound = std::chrono::seconds(300);

// Waits for child `pid` to end, killing it once `bound` has passed; fills in
// its status and peak resident memory.
void WaitBounded(pid_t pid, std::chrono::seconds bound, Outcome& o)
{
    // Guards `exited`, which this thread sets and the watchdog reads.
    std::mutex lock;
    std::condition_variable ended;
    bool exited = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate form returns the value of `exited` once the wait is over, so false means
        // that the bound passed with the child still running. It also covers a child that ends
        // before the watchdog starts to wait: the flag is already set then, and a notification
        // nobody heard does no harm.
        if (!ended.wait_for(guard, bound, [&] { return exited; })) {
            // Written by the watchdog's thread and read by the caller only after the join below,
            // so the reader needs no lock.
            o.killed = true;
            ::kill(pid, SIGKILL);
        }
    });
    // Waited for without reaping first, so that the watchdog can never kill
    // another process that has taken the number.
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    {
        // The flag changes under the lock, so the watchdog cannot test it, find it false and miss
        // the notification in between. The inner scope releases the lock before the notification,
        // so the woken thread need not wait for it.
        const std::lock_guard<std::mutex> guard(lock);
        exited = true;
    }
    ended.notify_one();
    // The join has to come before wait4: as long as the child is not reaped its number cannot be
    // given to another process, and after the join no kill can come any more.
    watchdog.join();
    // The child is reaped here. wait4 is used because it gives the resource usage of this one
    // child, while getrusage would mix all children of the test program; on Linux ru_maxrss counts
    // in KiB.
    int wstatus = 0;
    struct rusage usage {};
    ::wait4(pid, &wstatus, 0, &usage);
    // A normal exit gives its own status. A child killed by the watchdog (SIGKILL is 9) gives 128
    // + 9 = 137, and one that crashed with SIGSEGV (11) gives 139, so neither can be taken for the
    // statuses 0 to 3 that the tests expect.
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    o.peakKiB = usage.ru_maxrss;
}

// Reads in binary mode, so the bytes compare exactly. A file that cannot be opened gives an empty
// string and no error.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A pixel format of `bitCount` bits per pixel, its other fields as they start.
PixelFormat Format(int bitCount)
{
    PixelFormat format;
    format.bitCount = bitCount;
    return format;
}

// Two absent files would compare equal, as both read as empty. A test that compares bytes
// therefore needs its own check that the files exist, such as a count of the frames.
std::vector<std::uint8_t> ReadBytes(const fs::path& path)
{
    const std::string text = ReadText(path);
    return {text.begin(), text.end()};
}

// A folder of its own for each test, with helpers to make pictures in it,
// run the renderer there and list the frames it wrote.
class Render : public ::testing::Test {
protected:
    // The program's arguments; "{dir}" in one stands for the test's folder.
    // `through`, when given, is a command (found in PATH) that runs the
    // renderer, its path and arguments following.
    Outcome Run(std::vector<std::string> args, std::vector<std::string> through = {}) const
    {
        // The final order is the wrapping command, the renderer, then its own arguments. With
        // `through` as {"env", "LD_DEBUG=files"} and the argument "--version" the child is started
        // as: env LD_DEBUG=files, the renderer's path, --version. With no wrapper the renderer
        // itself comes first.
        through.push_back(PONYARAN_RENDER);
        args.insert(args.begin(), through.begin(), through.end());
        // Each search begins at the front again, so the folder's own path must not contain
        // "{dir}". The wrapper's arguments go through the same replacement.
        for (std::string& a : args)
            for (std::size_t at = a.find("{dir}"); at != std::string::npos; at = a.find("{dir}"))
                a.replace(at, 5, dir.string());
        // The pointers lead into the strings of `args`, so those strings must have their final
        // text by now and must not change until the child is started.
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& a : args)
            argv.push_back(a.data());
        // The exec family finds the end of the arguments by a null pointer.
        argv.push_back(nullptr);
        const std::string program = args.front();

        // The streams go to files and not to pipes, so a child that prints a lot cannot block on a
        // full pipe while the harness only waits for its end. The files lie in the test's folder
        // and must be gone before the test lists it.
        const fs::path outFile = dir / ".stdout";
        const fs::path errFile = dir / ".stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        Outcome o;
        // The p variant looks a name without a slash up in PATH, which is what lets `through`
        // start with "env" or "unshare". When the start fails, the outcome keeps its status of -1.
        if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0)
            WaitBounded(pid, ChildTimeBound, o);
        posix_spawn_file_actions_destroy(&actions);
        o.out = ReadText(outFile);
        o.err = ReadText(errFile);
        // Removed before returning, because Names and the other listings compare the folder with
        // exactly the files that the renderer should leave.
        fs::remove(outFile);
        fs::remove(errFile);
        // An EXPECT, since an ASSERT returns without a value and cannot stand in a function that
        // returns an Outcome. The test goes on with the status of the killed child and fails there
        // too.
        EXPECT_FALSE(o.killed) << "the renderer was still running after " << ChildTimeBound.count() << " s";
        return o;
    }

    // Saves a width x height picture: `ink` gives each pixel's colour.
    fs::path Picture(const std::string& name, int width, int height, const std::function<TColor(int, int)>& ink,
                     const PixelFormat& format = {}) const
    {
        // The picture is drawn in memory row by row from the top and then saved, so `ink` is
        // called once for each pixel. The bottom-right pixel matters most to the callers: unless
        // --bg says otherwise, its colour is the background and every other colour counts as
        // foreground.
        Bitmap b;
        b.Create(width, height, format);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                b.Canvas().Pixels(x, y, ink(x, y));
        fs::path path = dir / name;
        b.SaveToFile(path.string());
        return path;
    }

    // A disc of colours on white, `width` x `height`.
    fs::path Sprite(const std::string& name, int width = 48, int height = 40, const PixelFormat& format = {}) const
    {
        // The picture that most tests use: its corners are white, so white is the background, and
        // the disc alone makes the particles.
        return Picture(
            name, width, height,
            [&](int x, int y) -> TColor {
                // Whole-number centre and radius: 48 x 40 gives the centre (24, 20) and the radius
                // 40 * 3 / 8 = 15.
                const int dx = x - width / 2;
                const int dy = y - height / 2;
                const int r = std::min(width, height) * 3 / 8;
                // The comparison leaves out the pixels exactly on the circle. At radius 15 there
                // are 709 grid points within or on the circle and 12 on it, which leaves the 697
                // particles that the summary and JSON tests expect. Changing the shape changes
                // those numbers and the pinned digests.
                if (dx * dx + dy * dy >= r * r)
                    return clWhite;
                // The fixed blue of 128 keeps every disc pixel apart from white, whatever the
                // other channels do. In the 48 x 40 disc the columns 10 to 38 give a red of 205
                // down to 65. In a wide sprite the cast wraps: column 73 gives 255 - 365 = -110,
                // stored as 146.
                return RGBColor(static_cast<std::uint8_t>(255 - 5 * x), static_cast<std::uint8_t>(4 * y), 128);
            },
            format);
    }

    // Every file of `kept` still holds its bytes, and the folder holds
    // exactly those files and the `listed` ones.
    void ExpectKeptAndOnlyListed(const std::map<std::string, std::string>& kept, std::set<std::string> listed) const
    {
        // `listed` comes by value because the kept files are added to it, which leaves one set to
        // compare with the disk. Paths are compared as text, so a listed file must be spelt as the
        // walk over the folder spells it, starting with the folder's own path.
        for (const auto& [path, bytes] : kept) {
            EXPECT_EQ(ReadText(path), bytes) << path;
            listed.insert(path);
        }
        // The walk goes into subfolders but collects regular files only, so empty folders made for
        // a case do not count. A set hides the order in which the walk meets the entries.
        std::set<std::string> onDisk;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file())
                onDisk.insert(entry.path().string());
        EXPECT_EQ(onDisk, listed);
    }

    // The frame files of base `base` in the folder, sorted by name.
    std::vector<fs::path> Frames(const std::string& base = "face") const
    {
        // BASE_ then three upper-case hex digits and .bmp.
        const auto isFrame = [&](const std::string& name) {
            // The 8 characters after the base are "_", three digits and ".bmp". For "face" a name
            // must have 12 characters with ".bmp" starting at position 8, as in "face_00A.bmp";
            // "face_0001.bmp" has 13 and is out.
            if (name.size() != base.size() + 8 || name.compare(0, base.size() + 1, base + "_") != 0 ||
                name.compare(base.size() + 4, 4, ".bmp") != 0)
                return false;
            // Lower-case digits are refused, so "face_0f0.bmp" is no frame while "face_0F0.bmp" is
            // one. The cast is needed because isdigit is undefined for negative values, which the
            // bytes of a UTF-8 name can be.
            for (std::size_t i = base.size() + 1; i < base.size() + 4; ++i)
                if (!std::isdigit(static_cast<unsigned char>(name[i])) && (name[i] < 'A' || name[i] > 'F'))
                    return false;
            return true;
        };
        // Only the name is looked at, not the kind of entry: a folder called "face_002.bmp" would
        // be returned as a frame too. Tests that put such a folder in the way use Names instead.
        std::vector<fs::path> frames;
        for (const auto& entry : fs::directory_iterator(dir))
            if (isFrame(entry.path().filename().string()))
                frames.push_back(entry.path());
        // A folder is read in no particular order. With three digits in every name and '0' to '9'
        // sorting before 'A' to 'F', the order by name is the order by number, so an ascending
        // series comes back as it was played and a descending one reversed.
        std::sort(frames.begin(), frames.end());
        return frames;
    }

    // `text` with "{dir}" standing for the test's folder.
    std::string InDir(std::string text) const
    {
        // The same replacement that Run makes in its arguments, for expected texts and for
        // children that are not started through Run.
        for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
            text.replace(at, 5, dir.string());
        return text;
    }

    // Every entry of the folder itself, sorted: hidden files and subfolders count too, and nothing
    // below a subfolder does. A test that compares the whole list therefore also proves that no
    // temporary or lock file was left behind.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder tempFolder{"ponyaran-render-test"};  // PONYARAN_KEEP_TEST_FILES=1 keeps it, to look at the files
    // Members are initialised in the order they are declared, and this reference is taken from
    // `tempFolder`, so it must stay below it.
    const fs::path& dir = tempFolder.Path();
};

// ---- bad invocations -------------------------------------------------------

struct BadCase {
    // Used as the last part of the test's name, which GoogleTest allows to hold only letters,
    // digits and underscores; it must differ from the other names of the table.
    const char* name;
    std::vector<std::string> args;
    // 2 for a command line that makes no sense, 1 for a picture that cannot be read, 3 for one
    // that is read but may not run.
    int status;
    const char* message;  // a part of the one line on stderr
};

// GoogleTest creates a new object for each case, so each gets a new folder, and GetParam gives the
// row of the table.
class BadInvocation
    : public Render
    , public ::testing::WithParamInterface<BadCase> {};

// One test body serves all the refusals: the right status, the right words, the program's name in
// front, nothing on standard output and no file made.
TEST_P(BadInvocation, exits_with_its_status_and_one_clear_message)
{
    const BadCase& c = GetParam();
    // A good picture of 40 x 30 is there for every case, so a refusal comes from the fault under
    // test and not from a missing picture. The --bg cases rely on this size: the columns are 0 to
    // 39 and the rows 0 to 29.
    Sprite("face.bmp", 40, 30);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    // Searching backwards from position 0 can match only at position 0, so this tests that the
    // text starts with the prefix.
    EXPECT_EQ(o.err.rfind("ponyaran-render: ", 0), 0u) << o.err;
    // A wrong command line is followed by the usage line, so its message takes more than one line.
    // The other refusals must be exactly one line, even when the file's name holds a newline.
    if (c.status == 2) {
        EXPECT_NE(o.err.find("usage: ponyaran-render [options] PICTURE..."), std::string::npos) << o.err;
    } else {
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    EXPECT_EQ(o.out, "");
    // The folder still holds the picture alone, so the refusal came before any output or folder
    // was made.
    EXPECT_EQ(Names(), std::vector<std::string>{"face.bmp"});
}

// The marker stays in the text until Run replaces it, because the folder does not exist yet when
// the tables are set up.
const std::string Pic = "{dir}/face.bmp";

// Numeric options are tried just outside their range, as with 0 and 5 for a rate of 1-4, and for
// --param the range depends on the effect: 9 is over the 8 of weathering, 17 over the 16 of
// antlion, 4 over the 3 of burst. For --bg, 40 is one past the last column. The cases with odd
// names expect the escaped spelling: a newline shows as a backslash and an n, a real backslash is
// doubled, and valid UTF-8 is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInvocation,
    ::testing::Values(
        BadCase{"no_picture", {}, 2, "PICTURE is required"}, BadCase{"unknown_option", {Pic, "--frob"}, 2, "--frob"},
        BadCase{
            "several_pictures_one_base", {Pic, Pic, "-o", "{dir}/x"}, 2, "with several pictures it must name a folder"},
        BadCase{"unknown_effect",
                {Pic, "-e", "melt"},
                2,
                "--effect: melt is not one of weather-right, weather-left, antlion or burst\n"},
        BadCase{"param_not_a_number", {Pic, "-p", "two"}, 2, "--param: wants a whole number, not 'two'"},
        BadCase{"weathering_param_0", {Pic, "-p", "0"}, 2, "--param: 0 is outside 1-8, the range of weather-right"},
        BadCase{"weathering_param_9", {Pic, "--effect", "weather-left", "--param", "9"}, 2, "outside 1-8"},
        BadCase{"antlion_param_17", {Pic, "-e", "antlion", "-p", "17"}, 2, "outside 1-16"},
        BadCase{"burst_param_4", {Pic, "-e", "burst", "-p", "4"}, 2, "outside 1-3"},
        BadCase{"rate_0", {Pic, "-r", "0"}, 2, "--rate: 0 is outside 1-4"},
        BadCase{"rate_5", {Pic, "--rate", "5"}, 2, "--rate: 5 is outside 1-4"},
        BadCase{"order_unknown", {Pic, "--order", "up"}, 2, "--order: up is not asc or desc"},
        BadCase{"bg_one_number", {Pic, "--bg", "3"}, 2, "--bg: wants X,Y"},
        BadCase{"bg_past_the_right_edge", {Pic, "--bg", "40,0"}, 2, "--bg 40,0 lies outside the 40x30 picture"},
        BadCase{"bg_past_the_bottom", {Pic, "--bg", "0,30"}, 2, "outside the 40x30 picture"},
        BadCase{"bg_negative", {Pic, "--bg", "-1,5"}, 2, "outside the 40x30 picture"},
        BadCase{
            "unknown_format", {Pic, "-f", "bmp,jpg"}, 2, "--format: jpg is not one of bmp, png, gif, webp or sheet\n"},
        BadCase{"scale_17", {Pic, "--scale", "17"}, 2, "--scale: 17 is outside 1-16"},
        BadCase{"delay_under_10", {Pic, "--delay", "5"}, 2, "--delay: 5 is outside 10-60000"},
        BadCase{"loop_negative", {Pic, "--loop", "-1"}, 2, "--loop: -1 is outside 0-65535"},
        BadCase{"matte_five_digits",
                {Pic, "--gif-alpha", "matte:12345"},
                2,
                "--gif-alpha: wants dither, threshold or matte:RRGGBB, not 'matte:12345'"},
        BadCase{"matte_not_hex", {Pic, "--gif-alpha", "matte:12345G"}, 2, "not 'matte:12345G'"},
        BadCase{"run_0", {Pic, "--run", "0"}, 2, "--run: 0 is outside 1-100000"},
        BadCase{"frame_name_without_frame", {Pic, "--frame-name", "{title}"}, 2, "--frame-name: lacks {frame}"},
        BadCase{"frame_name_unknown_placeholder",
                {Pic, "--frame-name", "{frame}{index}"},
                2,
                "--frame-name: has a brace that is not part of"},
        BadCase{"sheet_data_unknown", {Pic, "--sheet-data", "list"}, 2, "--sheet-data: list is not hash or array"},
        BadCase{"json_and_quiet", {Pic, "--json", "-q"}, 2, "--quiet excludes --json"},
        BadCase{"missing_picture", {"{dir}/nothing.bmp"}, 1, "nothing.bmp: cannot open the file: No such file"},
        // A mistyped option or value gets the nearest one.
        BadCase{"option_with_swapped_letters",
                {Pic, "--sacle", "4"},
                2,
                "--sacle is not an option; did you mean --scale?\n"},
        BadCase{
            "option_with_a_value_joined", {Pic, "--sacle=4"}, 2, "--sacle=4 is not an option; did you mean --scale?"},
        BadCase{"long_option_with_one_dash", {Pic, "-scale", "4"}, 2, "-scale is not an option; did you mean --scale?"},
        BadCase{"option_with_a_letter_missing", {Pic, "--frame-nam", "x"}, 2, "did you mean --frame-name?"},
        BadCase{"effect_with_swapped_letters",
                {Pic, "-e", "brust"},
                2,
                "--effect: brust is not one of weather-right, weather-left, antlion or burst; did you mean burst?"},
        BadCase{"format_with_swapped_letters", {Pic, "-f", "bmp,gfi"}, 2, "or sheet; did you mean gif?"},
        BadCase{"scale_not_a_number", {Pic, "--scale", "x"}, 2, "--scale: wants a whole number from 1 to 16, not 'x'"},
        BadCase{"dash_picture", {"-dash.bmp"}, 2, "-dash.bmp is not an option; for a picture whose name starts"},
        BadCase{"dash_picture_beside_another", {Pic, "-dash.bmp"}, 2, "write -- before it or ./-dash.bmp"},
        BadCase{"dash_picture_after_double_dash", {"--", "{dir}/-dash.bmp"}, 1, "/-dash.bmp: cannot open the file"},
        // Names are shown escaped, and the message stays one line.
        BadCase{"newline_in_name", {"{dir}/a\nb.bmp"}, 1, "/a\\nb.bmp: cannot open the file"},
        BadCase{"tab_and_escape_in_name", {"{dir}/\t\x1b[31m.bmp"}, 1, "/\\t\\x1B[31m.bmp: cannot open"},
        BadCase{"invalid_utf8_in_name", {"{dir}/\xff\xc3(.bmp"}, 1, "/\\xFF\\xC3(.bmp: cannot open"},
        BadCase{"c1_control_in_name", {"{dir}/\xc2\x9b.bmp"}, 1, "/\\xC2\\x9B.bmp: cannot open"},
        BadCase{"backslash_in_name", {"{dir}/a\\nb.bmp"}, 1, "/a\\\\nb.bmp: cannot open"},
        BadCase{"utf8_name_kept", {"{dir}/\xe9\xa1\x94.bmp"}, 1, "/\xe9\xa1\x94.bmp: cannot open the file"},
        BadCase{"picture_is_a_folder", {"{dir}"}, 1, "ponyaran-render-test-"},
        BadCase{"corpus_short_file",
                {std::string(PONYARAN_TEST_DATA) + "/bmpsuite/b/shortfile.bmp", "-o", "{dir}/x"},
                1,
                "shortfile.bmp: the file ends inside the pixel data"},
        // Its header claims 3000000 x 2000000 pixels: too large, from the header alone.
        BadCase{"corpus_really_big",
                {std::string(PONYARAN_TEST_DATA) + "/bmpsuite/b/reallybig.bmp", "-o", "{dir}/x"},
                3,
                "reallybig.bmp: may not run: it is 3000000x2000000 pixels, larger than 192x192"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Only the shape is held here, one line with the name and status 1; the wording of the reasons is
// fixed by the hostile cases further down.
TEST_F(Render, a_file_that_is_not_a_bmp_is_refused_with_the_readers_reason)
{
    // The unnamed stream is closed at the end of the statement, so the bytes are on disk before
    // the child starts. Other tests make their small files the same way.
    std::ofstream(dir / "notes.bmp") << "these are not pixels\n";
    const Outcome o = Run({"{dir}/notes.bmp"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("notes.bmp: "), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
}

// ---- hostile inputs ------------------------------------------------------------

// What the renderer's peak resident memory stays under, whatever it is given.
constexpr long MemoryBoundKiB = 64L * 1024;

std::string Hostile(const std::string& name)
{
    return std::string(PONYARAN_TEST_DATA) + "/hostile/" + name;
}

// A file of `size` bytes that starts with `head` and holds nothing after it
// (a hole, so it costs no disk).
fs::path SparseFile(const fs::path& path, const std::vector<std::uint8_t>& head, off_t size)
{
    // The file is emptied first when it exists, so that a size given below is the whole file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        // ftruncate stretches the file to `size`, and the part never written reads as zeros. An
        // empty head with size 0 passes too, as the write then returns the 0 that is expected. The
        // failure is recorded without leaving the function, so the descriptor is still closed.
        if (::write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size()) || ::ftruncate(fd, size) != 0)
            ADD_FAILURE() << "cannot make " << path;
        ::close(fd);
    }
    return path;
}

// A case holds a function and not a path, because the folder in which the input is made is known
// only once the test runs.
struct HostileCase {
    const char* name;
    // Makes the input in the test's folder (or names one); returns its path.
    std::function<std::string(const fs::path& dir)> make;
    int status;
    const char* message;  // a part of the one line on stderr, after the input's name
};

class HostileInput
    : public Render
    , public ::testing::WithParamInterface<HostileCase> {};

// Each input must be turned down from its kind, its size or its header, before the renderer reads
// it whole, makes room for its pixels or creates the output folder.
TEST_P(HostileInput, is_refused_at_once_in_one_line_within_the_memory_bound)
{
    const HostileCase& c = GetParam();
    const std::string input = c.make(dir);
    const Outcome o = Run({input, "-o", "{dir}/out/"});
    EXPECT_EQ(o.status, c.status) << o.err;
    // The whole of standard error is compared, so any extra word or second line fails. The input
    // is expected exactly as it was passed in.
    EXPECT_EQ(o.err, "ponyaran-render: " + input + ": " + c.message + "\n");
    // The bound tells apart a reader that looks first from one that loads first: the padded files
    // are 300 MiB, and 8192 x 8192 pixels of 4 bytes take 256 MiB, both far over these 64 MiB.
    EXPECT_LT(o.peakKiB, MemoryBoundKiB);
    // The --out folder ends in a slash and would be made for a picture that runs, so its absence
    // shows that the refusal came earlier.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// The bytes of a complete small BMP, header and pixels, despite the name. Followed by a hole it
// makes a file whose picture is good and whose size alone is wrong.
std::vector<std::uint8_t> BmpHead(int width, int height)
{
    Bitmap b;
    b.Create(width, height);
    std::vector<std::uint8_t> bytes = b.SaveToMemory();
    return bytes;
}

// The first group cannot be read as a file at all (pipe, device, folder), the second is told by
// its first bytes, and the last claims or breaks something inside a picture. Status 3 goes to
// pictures whose header can be read but whose size may not run, and 1 to the others.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileInput,
    ::testing::Values(
        // Opening a FIFO for reading would wait for a writer for ever.
        HostileCase{"fifo",
                    [](const fs::path& dir) {
                        // Nobody opens the other end of this pipe, so a renderer that opened it in
                        // the blocking way would hang until the harness kills it.
                        const fs::path fifo = dir / "fifo.bmp";
                        EXPECT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
                        return fifo.string();
                    },
                    1, "cannot read the file: it is a FIFO (a named pipe), not a regular file"},
        HostileCase{"dev_zero", [](const fs::path&) { return std::string("/dev/zero"); }, 1,
                    "cannot read the file: it is a device, not a regular file"},
        HostileCase{"folder",
                    [](const fs::path& dir) {
                        fs::create_directory(dir / "folder.bmp");
                        return (dir / "folder.bmp").string();
                    },
                    1, "cannot read the file: it is a folder"},
        HostileCase{"empty_file", [](const fs::path& dir) { return SparseFile(dir / "empty.bmp", {}, 0).string(); }, 1,
                    "the file ends inside the file header"},
        // Only the first bytes of a file that is no picture are read.
        HostileCase{"huge_file_that_is_no_picture",
                    [](const fs::path& dir) {
                        // 300 << 20 is 314,572,800 bytes, nearly all of them a hole. Five bytes of
                        // text decide the case, and the memory bound fails if the rest is read in.
                        return SparseFile(dir / "notes.bmp", {'n', 'o', 't', 'e', 's'}, off_t{300} << 20).string();
                    },
                    1,
                    "not a BMP or PNG picture: the file starts with neither the BMP signature \"BM\" nor the PNG one"},
        // A file of another kind is named for what it is.
        HostileCase{"text_named_png",
                    [](const fs::path& dir) {
                        return SparseFile(dir / "notes.png", {'n', 'o', 't', 'e', 's', '\n'}, 6).string();
                    },
                    1, "a text file, not a BMP or PNG picture"},
        HostileCase{"jpeg",
                    [](const fs::path& dir) {
                        return SparseFile(dir / "face.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}, 4096)
                            .string();
                    },
                    1, "a JPEG picture; ponyaran reads BMP and PNG pictures"},
        HostileCase{"small_picture_in_a_huge_file",
                    [](const fs::path& dir) {
                        // The picture at the front is valid, so the size of the file is the only
                        // reason to refuse it.
                        return SparseFile(dir / "padded.bmp", BmpHead(10, 10), off_t{300} << 20).string();
                    },
                    1, "the file is larger than the 8 MiB that a picture of at most 192x192 pixels may take"},
        // A few bytes that claim 8192 x 8192 pixels: refused from the header.
        HostileCase{"rle8_bomb", [](const fs::path&) { return Hostile("rle8_bomb.bmp"); }, 3,
                    "may not run: it is 8192x8192 pixels, larger than 192x192"},
        HostileCase{"png_bomb", [](const fs::path&) { return Hostile("png_bomb.png"); }, 3,
                    "may not run: it is 8192x8192 pixels, larger than 192x192"},
        HostileCase{"png_header_over_the_decoder_caps", [](const fs::path&) { return Hostile("png_40000_wide.png"); },
                    3, "may not run: it is 40000x1 pixels, larger than 192x192"},
        HostileCase{"broken_small_rle8", [](const fs::path&) { return Hostile("rle8_small_broken.bmp"); }, 1,
                    "not a valid BMP file: a run of 255 pixels at column 0 in row 1 of 100 passes the end of the row"},
        HostileCase{"png_with_too_little_data", [](const fs::path&) { return Hostile("png_small_short.png"); }, 1,
                    "the PNG picture is damaged: 15 bytes of compressed pixel data cannot hold 150 x 150 pixels"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---- pictures that may not run ---------------------------------------------

struct RefusedCase {
    // The size and the number of foreground pixels are given apart, so a case can break one limit
    // and keep the other.
    const char* name;
    int width, height;
    int foreground;  // the first `foreground` pixels in row order are black
    // Parts that must all occur in the one line; their order is not checked.
    std::vector<const char*> message;
};

class MayNotRun
    : public Render
    , public ::testing::WithParamInterface<RefusedCase> {};

// The status must tell a picture that was understood but is outside the limits from one that could
// not be read, and the message must give both the measured number and the limit.
TEST_P(MayNotRun, exits_3_and_says_the_numbers)
{
    const RefusedCase& c = GetParam();
    // Pixels are numbered row by row. For 4097 in a width of 100, rows 0 to 39 are black (4000
    // pixels) and so are the first 97 of row 40. The bottom-right pixel stays white in each case,
    // so white is the background and the black ones are the count.
    Picture("face.bmp", c.width, c.height,
            [&](int x, int y) { return y * c.width + x < c.foreground ? clBlack : clWhite; });
    const Outcome o = Run({"{dir}/face.bmp"});
    EXPECT_EQ(o.status, 3);
    for (const char* part : c.message)
        EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_TRUE(Frames().empty());
}

// Each limit is passed by the least possible amount: 193 for a side of 192, 4097 for 4096
// particles, 0 for at least 1. The last case breaks both limits and must be told only of the size,
// which shows that the size is checked first.
INSTANTIATE_TEST_SUITE_P(
    Cases, MayNotRun,
    ::testing::Values(RefusedCase{"width_193", 193, 10, 5, {"193x10 pixels", "larger than 192x192"}},
                      RefusedCase{"height_193", 10, 193, 5, {"10x193 pixels", "larger than 192x192"}},
                      RefusedCase{"all_background", 20, 20, 0, {"0 foreground pixels", "#FFFFFF", "1 to 4096"}},
                      RefusedCase{"count_4097", 100, 100, 4097, {"4097 foreground pixels", "1 to 4096"}},
                      // Refused from its header: its pixels are never read.
                      RefusedCase{
                          "too_large_and_too_many", 200, 200, 5000, {"it is 200x200 pixels, larger than 192x192"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The only pixel is also the bottom-right one, so it gives the background its colour and nothing
// is left over to move.
TEST_F(Render, a_one_pixel_picture_is_all_background)
{
    Picture("face.bmp", 1, 1, [](int, int) { return clBlack; });
    const Outcome o = Run({"{dir}/face.bmp"});
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("0 foreground pixels"), std::string::npos) << o.err;
}

// The other side of the cases above: both limits are reached at once and neither is passed, so a
// comparison that is off by one shows here. 4096 pixels are 21 full rows of 192 (4032) and 64
// more.
TEST_F(Render, the_largest_picture_that_may_run_runs)
{
    // 192 x 192 with exactly 4096 foreground pixels: the first 4096 in row order.
    Picture("face.bmp", 192, 192, [](int x, int y) { return y * 192 + x < 4096 ? clBlack : clWhite; });
    const Outcome o = Run({"{dir}/face.bmp", "-q"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(Frames().empty());
}

// The pixel (2, 3) is the last of the 3 x 4 black ones, so the case also fails when X and Y are
// exchanged, since (3, 2) is white. Without the option white would be the background and 12
// particles would be reported.
TEST_F(Render, bg_picks_the_background_like_a_press_on_the_picture)
{
    // Black on white; taking black as the background leaves the white as the
    // foreground: 100 - 12 = 88 pixels.
    Picture("face.bmp", 10, 10, [](int x, int y) { return x < 3 && y < 4 ? clBlack : clWhite; });
    const Outcome o = Run({"{dir}/face.bmp", "--bg", "2,3"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("background #000000, 88 particles"), std::string::npos) << o.out;
}

// ---- frames that cannot be written ---------------------------------------------

TEST_F(Render, a_folder_in_the_way_stops_the_render_and_keeps_the_frames_before)
{
    // The folder in the way has the name of the third frame, so two frames are written before the
    // run meets it. A folder cannot be opened as a file for writing, whatever the user's rights
    // are, which makes this failure work for root as well.
    Sprite("face.bmp");
    fs::create_directory(dir / "face_002.bmp");
    const Outcome o = Run({"{dir}/face.bmp"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("face_002.bmp: cannot write the file"), std::string::npos) << o.err;
    // The message must give the range of the frames that remain, after a semicolon and at the end
    // of the line.
    EXPECT_NE(o.err.find("; " + (dir / "face_000.bmp").string() + " .. " + (dir / "face_001.bmp").string() + " stay\n"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.out, "");
    // The folder itself is in the list as face_002.bmp. No face_003.bmp means that the run stopped
    // at the failure and did not skip the frame.
    EXPECT_EQ(Names(), (std::vector<std::string>{"face.bmp", "face_000.bmp", "face_001.bmp", "face_002.bmp"}));
    // The two frames before are whole pictures.
    for (const char* name : {"face_000.bmp", "face_001.bmp"}) {
        // Frames written before the failure must be complete files, so each is loaded again and
        // its width compared with the picture's 48.
        Bitmap frame;
        EXPECT_NO_THROW(frame.LoadFromFile((dir / name).string())) << name;
        EXPECT_EQ(frame.Width(), 48);
    }
}

// What a run that fails part way leaves, as its message says: the files
// that are on disk, and the whole-run files that were not written.
struct PartialCase {
    const char* name;
    std::vector<std::string> formats;
    // Chosen from the names the run will use, so it decides how far the run gets.
    const char* inTheWay;  // a folder of this name stops the run
    const char* message;   // the end of the line; {dir} stands for the folder
    // Counts files, not the parts of the message: a range such as face_000.bmp .. face_002.bmp
    // counts as 3.
    std::size_t staying;   // the files it names as on disk
};

class PartialRun
    : public Render
    , public ::testing::WithParamInterface<PartialCase> {};

// The message's account of what stays is compared with the folder itself, so it can neither leave
// out a file nor name one that was not written.
TEST_P(PartialRun, names_what_is_on_disk)
{
    const PartialCase& c = GetParam();
    Sprite("face.bmp");
    fs::create_directory(dir / c.inTheWay);
    std::vector<std::string> args{"{dir}/face.bmp"};
    // Every format goes in with an -f of its own, so this also shows that repeated options add up.
    for (const std::string& f : c.formats)
        args.insert(args.end(), {"-f", f});
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 1);
    std::string expected = c.message;
    for (std::size_t at = expected.find("{dir}"); at != std::string::npos; at = expected.find("{dir}"))
        expected.replace(at, 5, dir.string());
    // The beginning and the end of the line are fixed and the system's reason between them is left
    // open.
    const std::string failing = (dir / c.inTheWay).string() + ": cannot write the file: ";
    EXPECT_EQ(o.err.rfind("ponyaran-render: " + failing, 0), 0u) << o.err;
    // The sizes are unsigned, so a message shorter than the expected end would make the
    // subtraction below wrap. This stops the test first.
    ASSERT_GE(o.err.size(), expected.size() + 1) << o.err;
    EXPECT_EQ(o.err.substr(o.err.size() - expected.size() - 1), expected + "\n");
    // As many files are on disk as the message says stay.
    EXPECT_EQ(Names().size(), 2 + c.staying) << o.err;
}

// Frames are written while the run goes on and the whole-run files after it. A blocked frame
// therefore stops everything, and the GIF is named as not written, while a blocked GIF leaves the
// sheet to be made. Within one frame the BMP goes first: in the third case PNG number 2 fails, so
// three BMP and two PNG files stay, which are 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartialRun,
    ::testing::Values(
        PartialCase{"first_frame", {"bmp"}, "face_000.bmp", "; no file was written", 0},
        PartialCase{"second_frame", {"bmp"}, "face_001.bmp", "; {dir}/face_000.bmp stays", 1},
        // The BMP of the frame whose PNG failed is on disk too.
        PartialCase{"png_of_the_third_frame",
                    {"bmp", "png"},
                    "face_002.png",
                    "; {dir}/face_000.bmp .. {dir}/face_002.bmp and {dir}/face_000.png .. {dir}/face_001.png stay",
                    5},
        PartialCase{"bmp_before_the_gif",
                    {"bmp", "gif"},
                    "face_003.bmp",
                    "; {dir}/face_000.bmp .. {dir}/face_002.bmp stay; {dir}/face.gif was not written",
                    3},
        PartialCase{"gif_alone", {"gif"}, "face.gif", "; no file was written", 0},
        // Each whole-run output is made on its own: the sheet after a GIF that failed.
        PartialCase{"gif_before_the_sheet",
                    {"gif", "sheet"},
                    "face.gif",
                    "; {dir}/face_sheet.png and {dir}/face_sheet.json stay",
                    2},
        PartialCase{"webp_between_the_gif_and_the_sheet",
                    {"gif", "webp", "sheet"},
                    "face.webp",
                    "; {dir}/face.gif, {dir}/face_sheet.png and {dir}/face_sheet.json stay",
                    3},
        PartialCase{"sheet_alone", {"sheet"}, "face_sheet.png", "; no file was written", 0},
        PartialCase{"sheet_data_after_its_picture", {"sheet"}, "face_sheet.json", "; {dir}/face_sheet.png stays", 1}),
    [](const auto& tp) { return std::string(tp.param.name); });

// A run that fails over the frames of a longer earlier run names those that
// remain among its own, as a finished run does: the series is mixed.
TEST_F(Render, a_failed_run_names_the_frames_of_a_longer_earlier_run_that_remain)
{
    // The picture's own run ends at frame 3, where a folder blocks the BMP, so whatever has a
    // higher number can only be of an earlier run.
    Sprite("face.bmp");
    // BMP frames 4 to 255 make 252 files, whose last name is 0FF in hexadecimal.
    for (int frame = 4; frame < 256; ++frame)
        std::ofstream(dir / FrameFileName("face", frame, FrameOrder::Ascending)) << "older";
    // PNG frames 4 to 8 add 5, which gives the 257 older frames of the message. The two series
    // have different lengths so that each range has to be worked out by itself.
    for (int frame = 4; frame < 9; ++frame)
        std::ofstream(dir / PngFrameFileName("face", frame, FrameOrder::Ascending)) << "older";
    fs::create_directory(dir / "face_003.bmp");
    const Outcome o = Run({"{dir}/face.bmp", "-f", "bmp,png,gif"});
    EXPECT_EQ(o.status, 1);
    const std::string d = dir.string() + "/";
    // The whole line is compared. Its order is the reason, the files of this run that stay, the
    // older ones beside them by series, and the outputs never made.
    EXPECT_EQ(o.err, "ponyaran-render: " + d +
                         "face_003.bmp: cannot write the file: Is a directory (a folder of that name is in the way); " +
                         d + "face_000.bmp .. " + d + "face_002.bmp and " + d + "face_000.png .. " + d +
                         "face_002.png stay, and 257 older frames of an earlier run remain beside them: " + d +
                         "face_004.bmp … " + d + "face_0FF.bmp, " + d + "face_004.png … " + d + "face_008.png; " + d +
                         "face.gif was not written\n");
}

// Without a slash at its end the path is a base and not a folder, so the folders in front of it
// are not created. A path that ends in a slash is treated differently, as a later test shows.
TEST_F(Render, a_missing_output_folder_gives_the_systems_reason)
{
    Sprite("face.bmp");
    const Outcome o = Run({"{dir}/face.bmp", "-o", "{dir}/no/such/folder/face"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("face_000.bmp: cannot write the file: No such file or directory"), std::string::npos) << o.err;
}

// ---- what a run writes -------------------------------------------------------

TEST_F(Render, prints_one_summary_line_and_writes_the_frames_beside_the_picture)
{
    // No effect, rate or order is given, so this also covers the defaults: weathering to the right
    // with each drawn step written.
    Sprite("face.bmp");
    const Outcome o = Run({"{dir}/face.bmp"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");  // no progress when stderr is not a terminal
    const std::vector<fs::path> frames = Frames();
    ASSERT_FALSE(frames.empty());
    // The number of frames and the last name come from the folder, while the size, the background
    // and the 697 particles are written out. The line has to agree with both.
    const std::string expected = (dir / "face.bmp").string() + ": 48x40, background #FFFFFF, 697 particles, " +
                                 std::to_string(frames.size()) + " frames written: " + (dir / "face_000.bmp").string() +
                                 " .. " + frames.back().string() + "\n";
    EXPECT_EQ(o.out, expected);
}

TEST_F(Render, quiet_prints_nothing)
{
    Sprite("face.bmp");
    const Outcome o = Run({"{dir}/face.bmp", "--quiet"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_FALSE(Frames().empty());
}

// The picture's name and the first frame expected for it; the further arguments may change the
// base or the numbering.
struct BaseCase {
    const char* name;
    const char* picture;
    std::vector<std::string> extra;
    const char* firstFrame;
};

class BasePath
    : public Render
    , public ::testing::WithParamInterface<BaseCase> {};

TEST_P(BasePath, names_the_frames)
{
    const BaseCase& c = GetParam();
    // Saved as a BMP whatever the name says, so these cases are about names only.
    Sprite(c.picture);
    std::vector<std::string> args{"{dir}/" + std::string(c.picture), "-q"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(fs::exists(dir / c.firstFrame)) << ::testing::PrintToString(Names());
}

// A descending series starts at 100, which is hexadecimal for 256, and counts down from there. The
// name without a dot is kept whole and is not ASCII, so cutting off a fixed number of bytes would
// show at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, BasePath,
    ::testing::Values(BaseCase{"drops_the_extension", "face.bmp", {}, "face_000.bmp"},
                      BaseCase{"drops_the_dib_extension", "face.dib", {}, "face_000.bmp"},
                      BaseCase{"drops_a_short_extension", "sprite.bm", {}, "sprite_000.bmp"},
                      BaseCase{"keeps_a_name_without_extension", "ぽにゃらん", {}, "ぽにゃらん_000.bmp"},
                      BaseCase{"out_overrides", "face.bmp", {"-o", "{dir}/anim"}, "anim_000.bmp"},
                      BaseCase{"descending_starts_at_100", "face.bmp", {"--order", "desc"}, "face_100.bmp"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The old content is no picture at all, so a frame that loads proves that the file was replaced
// and not skipped or added to.
TEST_F(Render, overwrites_the_frames_of_an_earlier_run)
{
    Sprite("face.bmp");
    std::ofstream(dir / "face_000.bmp") << "old";
    const Outcome o = Run({"{dir}/face.bmp", "-q"});
    ASSERT_EQ(o.status, 0) << o.err;
    Bitmap frame;
    EXPECT_NO_THROW(frame.LoadFromFile((dir / "face_000.bmp").string()));
}

TEST_F(Render, a_single_waiting_pixel_gives_one_frame_of_the_unmoved_picture)
{
    // Weathering right, one black pixel at column 0, row 0: it finishes its
    // wait of 96 steps unmoved and unfaded, is drawn, and leaves the picture
    // upward in step 97.
    const fs::path picture = Picture("face.bmp", 2, 1, [](int x, int) { return x == 0 ? clBlack : clWhite; });
    // The picture is 2 x 1, so the white pixel at column 1 is the bottom-right one and gives the
    // background. One frame also tests the singular words in the summary.
    const Outcome o = Run({"{dir}/face.bmp"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("1 particle, 1 frame written"), std::string::npos) << o.out;
    ASSERT_EQ(Frames().size(), 1u);
    // The sole frame must equal the input file byte for byte, header included, so this holds the
    // way a frame is saved as well as its pixels.
    EXPECT_EQ(ReadBytes(dir / "face_000.bmp"), ReadBytes(picture));
}

// The renderer writes what the shared run loop writes in the first run of a
// process, byte for byte, as the window does.
// The frames of a run written by the run loop in this process, with a fresh
// engine as at program start, after `earlier` runs that write nothing. The
// background is the colour of pixel (bgX, bgY), or of the bottom-right pixel.
std::map<std::string, std::vector<std::uint8_t>> FramesInProcess(const fs::path& picture, const std::string& base,
                                                                 RunSettings settings, int earlier, int bgX = -1,
                                                                 int bgY = -1)
{
    // A new engine for every call, because an engine keeps its state from one run to the next: the
    // second run in one engine differs from the first, and the --run test relies on that.
    auto engine = std::make_unique<Engine>();
    // The picture is loaded twice, into the bitmap that the run draws on and into the untouched
    // copy. Both must be set, with the sizes and the background, before the first run starts.
    engine->workBitmap.LoadFromFile(picture.string());
    engine->pristineBitmap.LoadFromFile(picture.string());
    engine->imageWidth = engine->workBitmap.Width();
    engine->imageHeight = engine->workBitmap.Height();
    // A negative bgX chooses the bottom-right pixel, the renderer's default. Only bgX is tested,
    // so both coordinates have to be given together.
    engine->bgColor = bgX < 0 ? engine->workBitmap.Canvas().Pixels(engine->imageWidth - 1, engine->imageHeight - 1)
                              : engine->workBitmap.Canvas().Pixels(bgX, bgY);
    std::map<std::string, std::vector<std::uint8_t>> frames;
    // The earlier runs are played to their end, since it is their passing that changes the engine
    // for the run wanted. They write no frames, so nothing of them reaches the map.
    for (int run = 0; run < earlier; ++run) {
        Run quiet(*engine, settings);
        while (quiet.Next()) {
        }
    }
    Run run(*engine, settings);
    while (run.Next()) {
        // The name is made from the number of frames before this one is counted, so the first is
        // number 0. It has to stand before WriteFrame, and the bitmap is saved to memory at the
        // same moment, before the next step draws over it.
        frames[FrameFileName(base, run.Frames(), settings.order)] = engine->workBitmap.SaveToMemory();
        run.WriteFrame();
    }
    return frames;
}

// The same run said twice, once as command-line arguments and once as settings for the loop in
// this process. The two must be kept equal by hand: -e weather-left -p 5 -r 3 belongs to
// {WeatherLeft, 5, 3, Ascending}, and a missing option to its default, 1 for the parameter and 4
// for the rate.
struct SameCase {
    const char* name;
    std::vector<std::string> args;
    RunSettings settings;
    int bgX, bgY;  // -1: the bottom-right pixel
};

class SameAsTheRunLoop
    : public Render
    , public ::testing::WithParamInterface<SameCase> {};

// The command line and the run loop are run apart on one picture and must give the same names with
// the same bytes.
TEST_P(SameAsTheRunLoop, byte_for_byte)
{
    const SameCase& c = GetParam();
    const fs::path picture = Sprite("face.bmp", 40, 36);
    std::vector<std::string> args{picture.string(), "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;

    // The base is the full path without the extension, so the keys of the map are spelt like the
    // paths that Frames returns.
    std::map<std::string, std::vector<std::uint8_t>> expected =
        FramesInProcess(picture, (dir / "face").string(), c.settings, 0, c.bgX, c.bgY);

    const std::vector<fs::path> frames = Frames();
    // Equal sizes here and a hit for each name in the loop show together that neither side has a
    // frame the other lacks.
    ASSERT_EQ(frames.size(), expected.size());
    ASSERT_FALSE(frames.empty());
    for (const fs::path& f : frames) {
        // Looked up with count first, as the index operator below would add an empty entry for a
        // missing name and give a less useful failure.
        ASSERT_EQ(expected.count(f.string()), 1u) << f;
        EXPECT_EQ(ReadBytes(f), expected[f.string()]) << f;
    }
}

// The last case takes the background from (20, 18), the middle of the 40 x 36 disc. That colour
// occurs once, so the other 1439 pixels, the white ones included, all become particles.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameAsTheRunLoop,
    ::testing::Values(SameCase{"weather_right", {}, {EffectKind::WeatherRight, 1, 4, FrameOrder::Ascending}, -1, -1},
                      SameCase{"weather_left_fast_sampled",
                               {"-e", "weather-left", "-p", "5", "-r", "3"},
                               {EffectKind::WeatherLeft, 5, 3, FrameOrder::Ascending},
                               -1,
                               -1},
                      SameCase{"antlion_descending",
                               {"-e", "antlion", "-p", "7", "--order", "desc"},
                               {EffectKind::Antlion, 7, 4, FrameOrder::Descending},
                               -1,
                               -1},
                      SameCase{"burst_blocks_every_fourth",
                               {"-e", "burst", "-p", "3", "-r", "1"},
                               {EffectKind::Burst, 3, 1, FrameOrder::Ascending},
                               -1,
                               -1},
                      SameCase{"burst_picked_background",
                               {"-e", "burst", "--bg", "20,18"},
                               {EffectKind::Burst, 1, 4, FrameOrder::Ascending},
                               20,
                               18}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---- golden runs -------------------------------------------------------------

// The SHA-256 of the frames of a run, concatenated in name order.
std::string Sha256Of(const std::vector<fs::path>& frames, const fs::path& scratch)
{
    {
        // The stream lives in a block of its own, so it is flushed and closed before sha256sum
        // opens the file.
        std::ofstream all(scratch, std::ios::binary);
        for (const fs::path& f : frames) {
            const std::string bytes = ReadText(f);
            all.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }
    // The path stands between single quotes for the shell, so it must not contain one itself.
    const std::string command = "sha256sum '" + scratch.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    // An empty result equals no digest, so a missing tool fails the comparison and does not pass
    // unnoticed.
    if (pipe == nullptr)
        return "";
    // sha256sum prints 64 hexadecimal characters and then the file's name. Only the digest is
    // read, and the count that fread returns gives the length of the string; it is 0 when the tool
    // printed nothing.
    char digest[65] = {};
    const std::size_t got = std::fread(digest, 1, 64, pipe);
    ::pclose(pipe);
    // The scratch file lies in the test's folder, so it is cleared away like the captured streams.
    fs::remove(scratch);
    return std::string(digest, got);
}

enum class GoldenPicture { Sprite24, Sprite32, Sprite8, Full192, CorpusPal1 };

// The number of frames is kept beside the digest to tell a run of another length from one whose
// pixels changed, which the digest alone cannot do.
struct GoldenCase {
    const char* name;
    GoldenPicture picture;
    std::vector<std::string> args;
    std::size_t frames;
    const char* sha256;
};

class Golden
    : public Render
    , public ::testing::WithParamInterface<GoldenCase> {};

// Holds the output itself and not just agreement between two paths: when the shared run loop
// changes, the comparison with it still passes, but this one fails.
TEST_P(Golden, complete_run_gives_the_pinned_frames)
{
    const GoldenCase& c = GetParam();
    fs::path picture;
    switch (c.picture) {
    case GoldenPicture::Sprite24:
        picture = Sprite("face.bmp");
        break;
    case GoldenPicture::Sprite32:
        picture = Sprite("face.bmp", 48, 40, Format(32));
        break;
    case GoldenPicture::Sprite8: {
        PixelFormat format = Format(8);
        // Entry i is (i, 255 - i, i * 7 cut to a byte), so entry 100 is (100, 155, 188), since 700
        // - 512 = 188. Every entry has another red, so no colour occurs twice.
        for (int i = 0; i < 256; ++i)
            format.palette.push_back(RGBColor(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                              static_cast<std::uint8_t>(i * 7)));
        // The last entry, (255, 0, 249) until here, becomes white, so that the surroundings of the
        // disc have an exact entry and the background is white as in the other formats.
        format.palette[255] = clWhite;
        picture = Sprite("face.bmp", 48, 40, format);
        break;
    }
    case GoldenPicture::Full192:
        // 4096 foreground pixels in a 64 x 64 square in the middle of 192 x 192.
        picture = Picture("face.bmp", 192, 192, [](int x, int y) {
            // The limits of 192 and 4096 are reached together. The columns and rows 64 to 127
            // doubled give 128 to 254, which fits a byte, and the blue of 200 keeps the square
            // apart from the black background.
            return x >= 64 && x < 128 && y >= 64 && y < 128
                       ? RGBColor(static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 2), 200)
                       : clBlack;
        });
        break;
    case GoldenPicture::CorpusPal1:
        // The corpus file is copied under the usual name, so its frames are called face_ as well
        // and the corpus itself stays untouched.
        picture = dir / "face.bmp";
        fs::copy_file(std::string(PONYARAN_TEST_DATA) + "/bmpsuite/g/pal1.bmp", picture);
        break;
    }
    std::vector<std::string> args{picture.string(), "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<fs::path> frames = Frames();
    EXPECT_EQ(frames.size(), c.frames);
    // The digest covers the contents in name order. For a descending run that is the last frame
    // first, since its numbers count down.
    EXPECT_EQ(Sha256Of(frames, dir / ".all"), c.sha256);
}

// The digests rest on the exact pixels of Sprite and Picture as well as on the renderer. A change
// to a helper's colours, radius or default size changes them too.
INSTANTIATE_TEST_SUITE_P(
    Runs, Golden,
    ::testing::Values(GoldenCase{"weather_right_24bit",
                                 GoldenPicture::Sprite24,
                                 {},
                                 24,
                                 "4abf3b7aed646529e17c52c95c0a334e6ed105d39c94ec297a253138798c0148"},
                      GoldenCase{"weather_left_speed_3_every_third_32bit",
                                 GoldenPicture::Sprite32,
                                 {"-e", "weather-left", "-p", "3", "-r", "2"},
                                 6,
                                 "9517b3053855afe4a2074e1626f341b6360bb4c594f3533c820be8da4d39bd6f"},
                      GoldenCase{"antlion_5_descending_24bit",
                                 GoldenPicture::Sprite24,
                                 {"-e", "antlion", "-p", "5", "--order", "desc"},
                                 16,
                                 "00725c76a55451458f7b8e6e7ab1f92298c8a61b0ac4ef8b6ed7cd84c1e02216"},
                      GoldenCase{"burst_2_palette_8bit",
                                 GoldenPicture::Sprite8,
                                 {"-e", "burst", "-p", "2"},
                                 16,
                                 "cdfc18d254b8fe103f94ac752b11db4de9c3d3d5b309272e6bdb9787cf29c32e"},
                      GoldenCase{"weather_right_192_with_4096",
                                 GoldenPicture::Full192,
                                 {},
                                 46,
                                 "17807aabe66e6a3a916b485662b321fa686c89c758077027aea413bf69a5e4e8"},
                      GoldenCase{"burst_3_corpus_1bit",
                                 GoldenPicture::CorpusPal1,
                                 {"-e", "burst", "-p", "3"},
                                 19,
                                 "ebb7a4c344b9a45b3d987f329507721492ac78dc94be27a94ccbf32d89165220"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Help and version are asked for without a picture, so they must be answered before the check that
// one was given.
TEST_F(Render, help_and_version_exit_0)
{
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: ponyaran-render [options] PICTURE...", 0), 0u);
    for (const char* option : {"--effect", "--param", "--rate", "--order", "--bg", "--out", "--format", "--run",
                               "--jobs", "--quiet", "--version", "--frame-name", "--sheet-data", "--clean", "--json"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // Both numberings of the frame series are told.
    EXPECT_NE(help.out.find("upper-case hexadecimal"), std::string::npos);
    EXPECT_NE(help.out.find("The PNG series counts in decimal"), std::string::npos);
    // The ranges come from the effect table.
    for (const char* range : {"weather-right 1-8", "antlion 1-16", "burst 1-3"})
        EXPECT_NE(help.out.find(range), std::string::npos) << range;
    // Each option with the name of its value alone, and examples.
    EXPECT_NE(help.out.find("\n  -r,--rate N  "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\nexamples:\n  ponyaran-render face.bmp\n"), std::string::npos) << help.out;
    // These words may not occur anywhere in the help, so a sentence written in it later must avoid
    // them as well.
    for (const char* clutter : {"Excludes", "INT", "TEXT", "REQUIRED", "=["})
        EXPECT_EQ(help.out.find(clutter), std::string::npos) << clutter;
    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version is a string literal joined to its neighbours by the compiler, and the whole
    // output must be this one line.
    EXPECT_EQ(version.out, "ponyaran-render " PONYARAN_VERSION "\n");
}

// The image libraries are opened when a run first needs them: a render of a
// BMP picture to BMP frames loads none of them (the dynamic loader, told to,
// names every library it opens).
TEST_F(Render, opens_the_image_libraries_only_when_a_run_needs_them)
{
    Sprite("face.bmp");
    const fs::path png = dir / "face.png";
    // Makes a PNG picture to read later from the renderer's own first frame. Its base is different
    // so that it does not mix with the frames of the runs below.
    ASSERT_EQ(Run({"{dir}/face.bmp", "-q", "-f", "png", "-o", "{dir}/picture"}).status, 0);
    fs::rename(dir / "picture_000.png", png);
    struct Case {
        std::vector<std::string> args;
        bool libpng;
        bool libwebp;
    };
    // Each row says which library families may be opened. The last one writes BMP frames only, yet
    // needs libpng to read its picture, so the libraries depend on the input as well as on the
    // outputs.
    const Case cases[] = {
        {{"--version"}, false, false},
        {{"{dir}/face.bmp", "-q"}, false, false},
        {{"{dir}/face.bmp", "-q", "-f", "bmp,gif"}, false, false},
        {{"{dir}/face.bmp", "-q", "-f", "png"}, true, false},
        {{"{dir}/face.bmp", "-q", "-f", "webp"}, false, true},
        {{png.string(), "-q", "-o", "{dir}/face"}, true, false},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += " " + a;
        SCOPED_TRACE(line);
        // env sets the variable and then becomes the renderer. The loader reports on standard
        // error, so that stream is searched here and not expected to be empty.
        const Outcome o = Run(c.args, {"env", "LD_DEBUG=files"});
        ASSERT_EQ(o.status, 0) << o.err;
        // Without this check a loader that ignores the variable would satisfy every row that
        // expects no library.
        ASSERT_NE(o.err.find("file=libc.so"), std::string::npos) << "the loader told nothing: " << o.err;
        EXPECT_EQ(o.err.find("file=libpng") != std::string::npos, c.libpng);
        EXPECT_EQ(o.err.find("file=libwebp") != std::string::npos, c.libwebp);
        // zlib is expected exactly when libpng is. The dot in the name keeps other libraries that
        // begin with the same letters, such as libzstd, from matching.
        EXPECT_EQ(o.err.find("file=libz.") != std::string::npos, c.libpng);
    }
}

// ---- further outputs, PNG pictures, later runs -------------------------------

TEST_F(Render, run_2_writes_the_second_run_of_one_process)
{
    const fs::path picture = Sprite("face.bmp", 40, 36);
    const Outcome o = Run({picture.string(), "-q", "-e", "antlion", "-p", "3", "--run", "2"});
    ASSERT_EQ(o.status, 0) << o.err;

    const RunSettings antlion{EffectKind::Antlion, 3, 4, FrameOrder::Ascending};
    // The same run after one earlier run in the same engine, and below it the run in a new engine.
    auto second = FramesInProcess(picture, (dir / "face").string(), antlion, 1);
    const auto first = FramesInProcess(picture, (dir / "face").string(), antlion, 0);
    // If both runs were alike, a renderer that ignored --run would pass unseen.
    ASSERT_NE(first, second);  // the two runs differ, so the check below tells them apart
    const std::vector<fs::path> frames = Frames();
    ASSERT_EQ(frames.size(), second.size());
    for (const fs::path& f : frames)
        EXPECT_EQ(ReadBytes(f), second[f.string()]) << f;
}

// What a GIF made with --gif-alpha dither shows of a PNG frame's pixel.
Rgba Dithered(const Rgba& p, int x, int y)
{
    // Each threshold is 16 times the matrix value plus 8, so they go from 8 to 248 in steps of 16.
    // An alpha of 128 is above the thresholds of the values 0 to 7, so half of a 4 x 4 block
    // shows: at column 0, row 0 the threshold is 8 and the pixel is opaque, at column 0, row 1 it
    // is 200 and the pixel is clear. Alpha 0 passes none and 255 passes all.
    constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return p.a > 16 * bayer[y % 4][x % 4] + 8 ? Rgba{p.r, p.g, p.b, 255} : Rgba{};
}

TEST_F(Render, every_output_agrees_with_the_bmp_frames)
{
    // Few enough colours for the GIF to keep them exactly.
    Picture("face.bmp", 40, 32, [](int x, int y) -> TColor {
        // The disc covers the columns 9 to 31 and the rows 5 to 27. Dividing by 10 and by 8 gives
        // four steps each way, so at most 16 colours occur, far below the 256 a GIF palette can
        // hold.
        if ((x - 20) * (x - 20) + (y - 16) * (y - 16) >= 140)
            return clWhite;
        return RGBColor(static_cast<std::uint8_t>(x / 10 * 60), static_cast<std::uint8_t>(y / 8 * 50), 30);
    });
    // All five kinds of output come from one run, so that any difference between them lies in the
    // writing and not in the movement.
    const Outcome o = Run({"{dir}/face.bmp", "-f", "bmp,png,gif,webp,sheet", "-e", "burst", "-p", "2"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find((dir / "face.gif").string()), std::string::npos) << o.out;
    EXPECT_NE(o.out.find((dir / "face.webp").string()), std::string::npos) << o.out;
    const std::vector<fs::path> frames = Frames();
    ASSERT_GT(frames.size(), 2u);
    const TColor bg = clWhite;
    // 100 ms is how long a frame is shown when no --delay is given. The animations are compared by
    // what they show in each of these spans, not by how many images they store.
    const std::vector<int> times(frames.size(), 100);

    const PeerAnimation gifRead = DecodeGifWithGiflib((dir / "face.gif").string());
    // A loop count of 0 means without end in GIF and in WebP alike.
    EXPECT_EQ(gifRead.loop, 0);
    const std::vector<RgbaImage> gif = FramesAtTimes(gifRead, times);
    ASSERT_EQ(gif.size(), frames.size());
    const PeerAnimation webpRead = DecodeWebpWithLibwebp(ReadBytes(dir / "face.webp"));
    EXPECT_EQ(webpRead.loop, 0);
    const std::vector<RgbaImage> webp = FramesAtTimes(webpRead, times);
    ASSERT_EQ(webp.size(), frames.size());
    // The sheet is a still picture, so the decoder must find one frame in it; the single pictures
    // are cut out with the rectangles from the JSON.
    const PillowPicture sheet = DecodeFileWithPillow((dir / "face_sheet.png").string());
    ASSERT_EQ(sheet.frames.size(), 1u);
    const auto json = nlohmann::json::parse(ReadText(dir / "face_sheet.json"));
    ASSERT_EQ(json["frames"].size(), frames.size());
    EXPECT_EQ(json["meta"]["image"], "face_sheet.png");
    EXPECT_EQ(json["meta"]["size"]["w"], sheet.frames[0].width);

    // Frame f of every output is set against BMP frame f. The BMP holds the mixed colour, while
    // the others keep colour and alpha apart, so the PNG is tested against the BMP and the rest
    // against the PNG.
    for (std::size_t f = 0; f < frames.size(); ++f) {
        Bitmap bmp;
        bmp.LoadFromFile(frames[f].string());
        const fs::path pngName = PngFrameFileName((dir / "face").string(), static_cast<int>(f), FrameOrder::Ascending);
        const PillowPicture png = DecodeFileWithPillow(pngName.string());
        ASSERT_EQ(png.frames.size(), 1u) << pngName;
        const RgbaImage& rgba = png.frames[0];
        // The sheet's frames are named 0, 1, ... by default.
        const auto& rect = json["frames"][std::to_string(f)]["frame"];
        // The rectangle must have the size of the BMP frame; its position is used below to find
        // the frame in the sheet.
        const int sx = rect["x"], sy = rect["y"];
        ASSERT_EQ(rect["w"], bmp.Width());
        ASSERT_EQ(rect["h"], bmp.Height());
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x) {
                const TColor want = bmp.Canvas().Pixels(x, y);
                // PNG: over the background, within 2 per channel.
                const Rgba p = rgba.at(x, y);
                // Lays one channel over the background, with 127 added to round to the nearest
                // value. A channel of 60 at alpha 128 over 255 gives (7680 + 32385 + 127) / 255 =
                // 157.
                const auto over = [&](int c, int back) { return (c * p.a + back * (255 - p.a) + 127) / 255; };
                // Colour and alpha are whole bytes, so not every mixed colour can be split and put
                // together again exactly; a distance of 2 is allowed. The ASSERTs end the test at
                // the first wrong pixel and so spare thousands of messages.
                ASSERT_NEAR(over(p.r, RedOf(bg)), RedOf(want), 2) << pngName << " " << x << "," << y;
                ASSERT_NEAR(over(p.g, GreenOf(bg)), GreenOf(want), 2) << pngName << " " << x << "," << y;
                ASSERT_NEAR(over(p.b, BlueOf(bg)), BlueOf(want), 2) << pngName << " " << x << "," << y;
                // GIF: the PNG frame dithered; WebP: the PNG frame.
                ASSERT_EQ(gif[f].at(x, y), Dithered(p, x, y)) << "gif frame " << f << " " << x << "," << y;
                const Rgba w = webp[f].at(x, y);
                ASSERT_EQ(w.a, p.a) << "webp frame " << f << " " << x << "," << y;
                // The alpha has to agree everywhere, the colour only where something shows: under
                // a fully clear pixel it has no effect on the image.
                if (p.a != 0) {
                    ASSERT_EQ(w, p) << "webp frame " << f << " " << x << "," << y;
                }
                // Sheet: the rectangle holds the PNG frame.
                ASSERT_EQ(sheet.frames[0].at(sx + x, sy + y), p) << "sheet frame " << f;
            }
    }
}

struct ColourCase {
    // The same sprite goes in with real transparency or on a key colour, and with either way of
    // making the GIF's transparency hard.
    const char* name;
    bool transparentPng;
    const char* gifAlpha;
};

class GifColours
    : public Render
    , public ::testing::WithParamInterface<ColourCase> {};

// A sprite of a few greens with two white and two black eyes, as a
// transparent PNG or as a BMP on magenta; the GIF must show no other colour.
TEST_P(GifColours, every_opaque_gif_pixel_has_a_colour_of_the_picture)
{
    // The sprite is built first as an image with alpha, which then serves twice: as the source of
    // the input and as the list of colours allowed in the GIF.
    RgbaImage sprite;
    sprite.width = 32;
    sprite.height = 32;
    sprite.pixels.resize(std::size_t{32} * 32);
    // The condition is an ellipse around (16, 20) with half-axes of 14 and 10. The green takes
    // 140, 165, 190 or 215 by the row, so there are four greens.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((x - 16) * (x - 16) * 100 + (y - 20) * (y - 20) * 196 <= 19600 && y < 31)
                sprite.at(x, y) = Rgba{40, static_cast<std::uint8_t>(140 + (y % 4) * 25), 60, 255};
    // Two white pixels with black ones below them. Such rare colours are the first that a palette
    // made by averaging would lose.
    for (int x : {12, 20}) {
        sprite.at(x, 18) = Rgba{255, 255, 255, 255};
        sprite.at(x, 19) = Rgba{0, 0, 0, 255};
    }
    std::string name = "slime.png";
    // Both kinds share the base "slime", so the GIF has the same name whichever picture is used.
    if (GetParam().transparentPng) {
        const std::vector<std::uint8_t> bytes = EncodePng(sprite);
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    } else {
        name = "slime.bmp";
        // Clear pixels become magenta, which the sprite does not use. The corner is clear, so
        // magenta is the background and must not show in the GIF, not even mixed into an edge.
        Picture(name, 32, 32, [&](int x, int y) {
            const Rgba p = sprite.at(x, y);
            return p.a == 0 ? RGBColor(255, 0, 255) : RGBColor(p.r, p.g, p.b);
        });
    }
    const Outcome o =
        Run({"{dir}/" + name, "-q", "-e", "burst", "-p", "2", "-f", "gif", "--gif-alpha", GetParam().gifAlpha});
    ASSERT_EQ(o.status, 0) << o.err;
    const PeerAnimation gif = DecodeGifWithGiflib((dir / "slime.gif").string());
    // More than two images, so that the check covers frames with moving particles and not only the
    // picture at rest.
    ASSERT_GT(gif.frames.size(), 2u);
    long opaque = 0;
    for (const RgbaImage& frame : gif.frames)
        for (const Rgba& p : frame.pixels)
            if (p.a != 0) {
                ++opaque;
                // Each opaque pixel must be a colour of the sprite exactly, with no tolerance.
                ASSERT_NE(std::find(sprite.pixels.begin(), sprite.pixels.end(), p), sprite.pixels.end())
                    << int{p.r} << "," << int{p.g} << "," << int{p.b};
            }
    // A GIF that is clear throughout would pass the loop above without testing anything.
    EXPECT_GT(opaque, 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, GifColours,
                         ::testing::Values(ColourCase{"png_dither", true, "dither"},
                                           ColourCase{"png_threshold", true, "threshold"},
                                           ColourCase{"bmp_dither", false, "dither"},
                                           ColourCase{"bmp_threshold", false, "threshold"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(Render, scale_and_timing_reach_the_png_frames_and_the_sheet)
{
    // Small, since each frame is enlarged: 20 x 16 at scale 4 gives the 80 x 64 expected below.
    Sprite("face.bmp", 20, 16);
    const Outcome o = Run({"{dir}/face.bmp", "-q", "-e", "burst", "-f", "bmp,png,sheet", "--scale", "4", "--delay",
                           "40", "--hold-last", "500"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<fs::path> frames = Frames();
    ASSERT_GT(frames.size(), 1u);
    const auto json = nlohmann::json::parse(ReadText(dir / "face_sheet.json"));
    const PillowPicture sheet = DecodeFileWithPillow((dir / "face_sheet.png").string());
    ASSERT_EQ(sheet.frames.size(), 1u);
    EXPECT_EQ(json["meta"]["size"]["w"], sheet.frames[0].width);
    EXPECT_EQ(json["meta"]["size"]["h"], sheet.frames[0].height);
    // The scale is written as a text in the JSON, not as a number.
    EXPECT_EQ(json["meta"]["scale"], "4");
    ASSERT_EQ(json["frames"].size(), frames.size());
    for (std::size_t f = 0; f < frames.size(); ++f) {
        Bitmap bmp;
        bmp.LoadFromFile(frames[f].string());
        EXPECT_EQ(bmp.Width(), 20);  // the BMP series is never scaled
        char pngName[32];
        // For fewer than 1000 frames the name has 12 characters, so the buffer of 32 is ample. It
        // is spelt out here and not taken from the renderer's naming function, which makes it an
        // independent check.
        std::snprintf(pngName, sizeof pngName, "face_%03zu.png", f);  // the PNG series counts in decimal
        const PillowPicture png = DecodeFileWithPillow((dir / pngName).string());
        ASSERT_EQ(png.frames.size(), 1u);
        ASSERT_EQ(png.frames[0].width, 80);
        ASSERT_EQ(png.frames[0].height, 64);
        const auto& entry = json["frames"][std::to_string(f)];
        // The hold is added to the last frame's own delay: 40 + 500 = 540 ms. All frames before it
        // keep 40.
        EXPECT_EQ(entry["duration"], f + 1 == frames.size() ? 540 : 40);
        const int sx = entry["frame"]["x"], sy = entry["frame"]["y"];
        ASSERT_EQ(entry["frame"]["w"], 80);
        ASSERT_EQ(entry["frame"]["h"], 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 80; ++x) {
                const Rgba p = png.frames[0].at(x, y);
                // Rounding down to a multiple of 4 gives the top-left pixel of each 4 x 4 block,
                // so column 7 is compared with column 4. Enlarging must repeat pixels and not
                // blend them.
                ASSERT_EQ(p, png.frames[0].at(x / 4 * 4, y / 4 * 4)) << pngName << " " << x << "," << y;
                ASSERT_EQ(sheet.frames[0].at(sx + x, sy + y), p) << "sheet frame " << f;
            }
    }
}

// BMP is the default only while no format is chosen: --format takes its place and does not add to
// it.
TEST_F(Render, gif_only_writes_no_bmp_series)
{
    Sprite("face.bmp");
    const Outcome o = Run({"{dir}/face.bmp", "-q", "--format", "gif"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"face.bmp", "face.gif"}));
}

TEST_F(Render, transparent_png_runs_like_the_same_bmp_with_the_key_as_background)
{
    // A disc on fully transparent pixels that carry assorted colours; magenta
    // is used by the disc, so the key is the first free colour from black up.
    RgbaImage png;
    // The image starts without colour, and the loop below gives each of its pixels a value.
    png.width = 30;
    png.height = 24;
    png.pixels.resize(std::size_t{30} * 24);
    int discPixels = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 30; ++x) {
            // Radius 9 without the rim gives 249 pixels around (15, 12). They are counted in the
            // loop, as the summary must report the same number.
            const bool inDisc = (x - 15) * (x - 15) + (y - 12) * (y - 12) < 81;
            discPixels += inDisc;
            // The clear pixels carry colours that change with the position, so a renderer that
            // took them into account would find several hundred extra particles. The disc's green
            // of 90 keeps black free for the key.
            png.at(x, y) = inDisc ? Rgba{static_cast<std::uint8_t>(x * 8), 90, static_cast<std::uint8_t>(y * 9), 255}
                                  : Rgba{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 0};
        }
    // Lies inside the disc, so it replaces a pixel that is already counted.
    png.at(15, 12) = Rgba{255, 0, 255, 255};
    const std::vector<std::uint8_t> bytes = EncodePng(png);
    std::ofstream(dir / "sprite.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The same picture as a BMP whose background is the key colour, black.
    Picture("twin.bmp", 30, 24, [&](int x, int y) {
        // Clear pixels become the key colour that the renderer should choose for itself, which
        // makes this twin the picture it should be working on.
        const Rgba p = png.at(x, y);
        return p.a == 0 ? clBlack : RGBColor(p.r, p.g, p.b);
    });

    const Outcome o = Run({"{dir}/sprite.png", "-e", "antlion"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("background #000000, " + std::to_string(discPixels) + " particles"), std::string::npos)
        << o.out;
    // The two runs have different bases in the same folder, so their frames are told apart by
    // name.
    const std::vector<fs::path> fromPng = Frames("sprite");
    ASSERT_FALSE(fromPng.empty());

    ASSERT_EQ(Run({"{dir}/twin.bmp", "-q", "-e", "antlion"}).status, 0);
    const std::vector<fs::path> fromBmp = Frames("twin");
    ASSERT_EQ(fromPng.size(), fromBmp.size());
    for (std::size_t i = 0; i < fromPng.size(); ++i) {
        // Equal files, not only equal pixels: after loading, the PNG must behave in every way like
        // the 24-bit BMP.
        EXPECT_EQ(ReadBytes(fromPng[i]), ReadBytes(fromBmp[i])) << fromPng[i];
        Bitmap frame;
        frame.LoadFromFile(fromPng[i].string());
        EXPECT_EQ(frame.Format().bitCount, 24);
    }
}

// ---- many pictures in one call -------------------------------------------------

// Every regular file below `folder`, by path relative to it, with its bytes.
std::map<std::string, std::vector<std::uint8_t>> FilesBelow(const fs::path& folder)
{
    // The names are relative to the folder, so that two trees in different places can be compared
    // key by key.
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
    return files;
}

// Pictures handled side by side must not affect each other. Each has to come out as the first run
// of a fresh process, whatever its place in the call and the number of jobs.
TEST_F(Render, many_pictures_in_one_call_write_what_single_calls_write)
{
    Sprite("face.bmp", 40, 36);
    PixelFormat palettised = Format(8);
    // 255 entries and the white one added below make the 256 of an 8-bit palette. The pictures
    // differ in format, size and background, so anything carried over from one to the next would
    // show.
    for (int i = 0; i < 255; ++i)
        palettised.palette.push_back(RGBColor(static_cast<std::uint8_t>(i), 90, static_cast<std::uint8_t>(255 - i)));
    palettised.palette.push_back(clWhite);
    Sprite("small.bmp", 24, 20, palettised);
    Picture("bar.bmp", 30, 12,
            [](int x, int y) { return x > 4 && x < 25 && y > 2 && y < 9 ? RGBColor(9, 200, 30) : clBlack; });
    const std::vector<std::string> common{"-e", "burst", "-p", "2", "-r", "3", "-f", "bmp,png,gif,sheet"};

    // Three pictures and two jobs, so at least one job has to take a second picture. The slash at
    // the end makes the output a folder, where each picture keeps its own base.
    std::vector<std::string> batch{"{dir}/face.bmp", "{dir}/small.bmp", "{dir}/bar.bmp", "-j", "2", "-o",
                                   "{dir}/batch/"};
    batch.insert(batch.end(), common.begin(), common.end());
    const Outcome together = Run(batch);
    ASSERT_EQ(together.status, 0) << together.err;
    EXPECT_EQ(together.err, "");
    // One summary line per picture, in the order given.
    const std::size_t face = together.out.find("face.bmp: 40x36");
    const std::size_t small = together.out.find("small.bmp: 24x20");
    const std::size_t bar = together.out.find("bar.bmp: 30x12");
    // A position not found is the largest value there is. The last one being found and the three
    // being in rising order therefore prove that all three were found.
    ASSERT_NE(bar, std::string::npos) << together.out;
    EXPECT_LT(face, small);
    EXPECT_LT(small, bar);
    EXPECT_EQ(std::count(together.out.begin(), together.out.end(), '\n'), 3);

    for (const char* name : {"face.bmp", "small.bmp", "bar.bmp"}) {
        std::vector<std::string> single{std::string("{dir}/") + name, "-q", "-o", "{dir}/single/"};
        single.insert(single.end(), common.begin(), common.end());
        ASSERT_EQ(Run(single).status, 0) << name;
    }
    const auto batchFiles = FilesBelow(dir / "batch");
    const auto singleFiles = FilesBelow(dir / "single");
    // One BMP, one PNG, the GIF and the two files of the sheet make 5 for each picture at the
    // least; more than 15 means that there was some movement to compare.
    EXPECT_GT(batchFiles.size(), 3u * 5u);
    // The same number of files, and each name of one side found on the other, make the two sets
    // equal.
    ASSERT_EQ(batchFiles.size(), singleFiles.size());
    for (const auto& [name, bytes] : singleFiles) {
        ASSERT_EQ(batchFiles.count(name), 1u) << name;
        EXPECT_EQ(batchFiles.at(name), bytes) << name;
    }
    EXPECT_EQ(batchFiles.count("face_000.bmp"), 1u);
    EXPECT_EQ(batchFiles.count("small.gif"), 1u);
}

// The bad pictures stand between good ones and there are three jobs, so both the results and the
// messages must be put back into the order of the call.
TEST_F(Render, a_picture_that_fails_does_not_stop_the_others)
{
    Sprite("first.bmp", 20, 20);
    Picture("huge.bmp", 200, 10, [](int x, int) { return x == 0 ? clBlack : clWhite; });
    Sprite("last.bmp", 20, 20);
    const Outcome o = Run({"{dir}/first.bmp", "{dir}/huge.bmp", "{dir}/missing.bmp", "{dir}/last.bmp", "-j", "3"});
    // The status of the first picture that failed, in the order given.
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("huge.bmp: may not run: it is 200x10 pixels"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("missing.bmp: cannot open the file"), std::string::npos) << o.err;
    // The messages follow the order of the pictures, not the order in which the jobs failed.
    EXPECT_LT(o.err.find("huge.bmp"), o.err.find("missing.bmp"));
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 2) << o.err;
    EXPECT_LT(o.out.find("first.bmp: 20x20"), o.out.find("last.bmp: 20x20"));
    EXPECT_FALSE(Frames("first").empty());
    EXPECT_FALSE(Frames("last").empty());
    EXPECT_TRUE(Frames("huge").empty());

    // The same two failures the other way round give the status of the missing file. So the status
    // is not the highest one, but that of the first failure.
    EXPECT_EQ(Run({"{dir}/missing.bmp", "{dir}/huge.bmp", "-q"}).status, 1);
}

TEST_F(Render, out_folder_takes_each_pictures_own_name)
{
    Sprite("face.bmp", 30, 30);
    // Neither of the two folders exists, so both levels have to be made. This is the effect of the
    // slash at the end.
    const Outcome o = Run({"{dir}/face.bmp", "-o", "{dir}/made/here/", "-f", "png"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(fs::exists(dir / "made" / "here" / "face_000.png"));
    // The summary says that the folder was made, the first time only.
    EXPECT_NE(o.out.find("(made the folder " + (dir / "made/here/").string() + ")"), std::string::npos) << o.out;
    // The same call again: the folder is there now, and the remark about making it must be gone.
    EXPECT_EQ(Run({"{dir}/face.bmp", "-o", "{dir}/made/here/", "-f", "png"}).out.find("made the folder"),
              std::string::npos);
    // An existing folder counts without the slash.
    ASSERT_EQ(Run({"{dir}/face.bmp", "-q", "-o", "{dir}/made"}).status, 0);
    // The first call made this folder, so here the path without a slash is taken as a folder and
    // not as a base called "made".
    EXPECT_TRUE(fs::exists(dir / "made" / "face_000.bmp"));
}

// ---- the PNG series, older frames, results for scripts -------------------------

// The exit status and the output (stdout and stderr together) of a shell command.
std::pair<int, std::string> Shell(const std::string& command)
{
    std::string out;
    // The redirection is added at the end and so belongs to the last command of the text. A list
    // of commands whose errors should be caught as well needs parentheses around it.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return {-1, out};
    char buffer[4096];
    // Reads until fread returns 0, so output of any length is taken. The pipe must be emptied
    // before pclose, which waits for the command to end.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    const int status = ::pclose(pipe);
    // -1 stands for a command that did not exit by itself, so it cannot be mistaken for a real
    // status.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The shell answers whether the name can be run. The name goes into the command without quotes, so
// it has to be a plain word.
bool HasProgram(const std::string& name)
{
    return Shell("command -v " + name + " >/dev/null").first == 0;
}

class PngSeries
    : public Render
    , public ::testing::WithParamInterface<FrameOrder> {};

// Both series are written by one run in each direction, and the whole folder is compared, so a
// frame numbered in the wrong system shows up.
TEST_P(PngSeries, counts_in_decimal_beside_the_hexadecimal_bmp_series)
{
    const FrameOrder order = GetParam();
    Sprite("face.bmp");
    const Outcome o =
        Run({"{dir}/face.bmp", "-q", "-f", "bmp,png", "--order", order == FrameOrder::Ascending ? "asc" : "desc"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The count is taken from the BMP frames and used for both series, so a PNG series of another
    // length fails the comparison of names.
    const int count = static_cast<int>(Frames().size());
    // Past ten frames, so that the two numberings part.
    ASSERT_GT(count, 11);
    std::vector<std::string> expected{"face.bmp"};
    for (int i = 0; i < count; ++i) {
        // FrameFileName gives the hexadecimal names and PngFrameFileName the decimal ones. Both
        // get the same index, and each turns it into a number according to the order.
        expected.push_back(fs::path(FrameFileName("face", i, order)).string());
        expected.push_back(fs::path(PngFrameFileName("face", i, order)).string());
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    // The tenth frame, spelt out.
    const bool up = order == FrameOrder::Ascending;
    // These names do not come from the naming functions, so they would catch a mistake in those.
    // Index 10 is 010 or 00A going up; going down it is 256 - 10 = 246, which is 0F6 in
    // hexadecimal.
    EXPECT_TRUE(fs::exists(dir / (up ? "face_010.png" : "face_246.png")));
    EXPECT_TRUE(fs::exists(dir / (up ? "face_00A.bmp" : "face_0F6.bmp")));
}

INSTANTIATE_TEST_SUITE_P(Orders, PngSeries, ::testing::Values(FrameOrder::Ascending, FrameOrder::Descending),
                         [](const auto& tp) { return tp.param == FrameOrder::Ascending ? "asc" : "desc"; });

// The reason for the decimal numbers, tried out: ffmpeg counts in decimal and would stop at the
// first gap that hexadecimal names leave.
TEST_F(Render, ffmpeg_reads_every_png_frame_through_a_03d_pattern)
{
    if (!HasProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    Sprite("face.bmp");
    for (const char* order : {"asc", "desc"}) {
        // Each direction has a folder of its own, because an ascending and a descending series
        // would otherwise mix.
        fs::create_directory(dir / order);
        ASSERT_EQ(
            Run({"{dir}/face.bmp", "-q", "-f", "png", "--order", order, "-o", "{dir}/" + std::string(order) + "/"})
                .status,
            0);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / order))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        ASSERT_GT(names.size(), 11u);
        // ffmpeg looks for the first number from 0 to 4 by itself; counting
        // down the series starts higher.
        const std::string start = names.front().substr(5, 3);
        // The start is taken from the first name in order, after the 5 characters of "face_". The
        // ascending series gives 000; 24 frames counting down from 256 end at 233, which is then
        // the start.
        const auto [status, out] = Shell("ffmpeg -nostdin -v error -framerate 10 -start_number " + start + " -i '" +
                                         (dir / order / "face_%03d.png").string() + "' -f framemd5 -");
        ASSERT_EQ(status, 0) << out;
        // framemd5 writes a line per frame read, after header lines that start with '#'.
        std::size_t frames = 0;
        // Every line that is neither empty nor a header stands for one frame that was read, so the
        // number shows whether ffmpeg found them all.
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            frames += !line.empty() && line[0] != '#';
        EXPECT_EQ(frames, names.size()) << order << "\n" << out;
    }
}

// The README's video recipes, run as a user copies them: each makes an H.264
// 4:2:0 video of every frame, and the descending series plays as written,
// so every recipe gives the same video, also when they run one after another
// in one folder (where the frames of the run before are still lying).
TEST_F(Render, the_readmes_video_recipes_make_one_video_any_player_shows)
{
    if (!HasProgram("ffmpeg") || !HasProgram("ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed";
    // The commands are read from the README itself, so a recipe changed there is tested as it then
    // stands.
    std::vector<std::string> recipes;
    std::istringstream readme(ReadText(PONYARAN_README));
    // A recipe is a line that begins with the renderer and goes on to ffmpeg. One written in
    // another form would not be picked up, and so the checks below make sure that some were found.
    for (std::string line; std::getline(readme, line);)
        if (line.rfind("ponyaran-render ", 0) == 0 && line.find("&& ffmpeg ") != std::string::npos)
            recipes.push_back(line);
    ASSERT_FALSE(recipes.empty());
    EXPECT_TRUE(std::any_of(recipes.begin(), recipes.end(), [](const std::string& r) {
        return r.find("--order desc") != std::string::npos;
    })) << "no recipe for a descending series";
    // This folder is put in front of PATH, so that the bare program name in a recipe means the
    // program under test and not an installed one.
    const std::string program = fs::path(PONYARAN_RENDER).parent_path().string();
    std::string firstFrames;
    for (std::size_t i = 0; i < recipes.size(); ++i) {
        const fs::path folder = dir / ("recipe" + std::to_string(i));
        fs::create_directory(folder);
        // The recipes name their input face.bmp, so each gets one in a folder of its own and runs
        // from inside it.
        Sprite("recipe" + std::to_string(i) + "/face.bmp", 48, 40);
        // The parentheses make the recipe one unit, so the closed input and the caught errors
        // apply to all of its commands. The empty input keeps ffmpeg from waiting for a key.
        const auto [status, out] =
            Shell("cd '" + folder.string() + "' && PATH='" + program + "':$PATH; (" + recipes[i] + ") </dev/null");
        ASSERT_EQ(status, 0) << recipes[i] << "\n" << out;
        // -count_frames decodes the video to count, so the number is of frames that can really be
        // shown and not what the container claims.
        const auto [probed, stream] = Shell("ffprobe -v error -count_frames -show_entries "
                                            "stream=codec_name,pix_fmt,nb_read_frames -of compact=p=0 '" +
                                            (folder / "face.mp4").string() + "'");
        ASSERT_EQ(probed, 0) << stream;
        // The PNG files that the recipe left are the measure: the video must have one frame for
        // each of them.
        std::size_t frames = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            frames += entry.path().extension() == ".png";
        EXPECT_EQ(stream, "codec_name=h264|pix_fmt=yuv420p|nb_read_frames=" + std::to_string(frames) + "\n")
            << recipes[i];
        // Only the sixth column, the checksum of each decoded frame, is kept. Times and sizes are
        // dropped, and the lines stay in playing order, so a video played backwards would differ.
        const auto [decoded, md5] = Shell("ffmpeg -nostdin -v error -i '" + (folder / "face.mp4").string() +
                                          "' -f framemd5 - | grep -v '^#' | cut -d, -f6");
        ASSERT_EQ(decoded, 0) << md5;
        // The first recipe sets the standard for all, also for the runs in the shared folder
        // below.
        if (i == 0)
            firstFrames = md5;
        EXPECT_EQ(md5, firstFrames) << recipes[i];
    }
    const fs::path together = dir / "together";
    fs::create_directory(together);
    Sprite("together/face.bmp", 48, 40);
    // Two rounds, so that each recipe also runs over what all the others left, and the first one
    // after the last.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& recipe : recipes) {
            const auto [status, out] =
                Shell("cd '" + together.string() + "' && PATH='" + program + "':$PATH; (" + recipe + ") </dev/null");
            ASSERT_EQ(status, 0) << recipe << "\n" << out;
            const auto [decoded, md5] = Shell("ffmpeg -nostdin -v error -i '" + (together / "face.mp4").string() +
                                              "' -f framemd5 - | grep -v '^#' | cut -d, -f6");
            ASSERT_EQ(decoded, 0) << md5;
            EXPECT_EQ(md5, firstFrames) << "after the recipes before it in one folder: " << recipe;
        }
    }
}

// A folder as a longer run and its neighbours leave it: the frames of a
// longer run, each series in its own numbering, and files that are no older
// frames of this base: a PNG name in hexadecimal, a BMP name whose digits
// read as a frame number only in decimal.
class OlderFrames : public Render {
protected:
    // Runs before each test body. The fixture's own SetUp goes first, then the folder is filled
    // with what a longer run would have left.
    void SetUp() override
    {
        Render::SetUp();
        // The picture shares the base that -o gives.
        Sprite("face.bmp");
        // Must list the same names as `older` below. They are numbers this short run does not
        // reach: 240 and 255 in hexadecimal, 160 and 200 in decimal.
        for (const char* name : {"face_0F0.bmp", "face_0FF.bmp", "face_160.png", "face_200.png"})
            std::ofstream(dir / name) << "older";
        // Numbers past 256 are no frames of a run: "FFF", "257".
        kept = {"face.bmp",         "face_01G.bmp",  "face_0f0.bmp",      "face_0001.bmp",
                "face_FFF.bmp",     "face_257.png",  "face_020.txt",      "face_030.gif",
                "face_big_000.bmp", "other_0F0.bmp", "face_0F1.bmp.part", "face.gif",
                "notes.txt",        "face_0A0.png",  "face_0AB.png",      "face_199.bmp"};
        // The picture is in the list because it must survive too, but it has been drawn already
        // and must not be written over.
        for (const std::string& name : kept)
            if (name != "face.bmp")
                std::ofstream(dir / name) << "keep";
        // A folder with a good frame name: it matches the pattern but is no file, so a clean-up
        // must leave it and not fail on it.
        fs::create_directory(dir / "face_0F2.bmp");
        kept.push_back("face_0F2.bmp");
    }

    // The older frames: the run of this picture writes fewer than 160 frames.
    const std::vector<std::string> older{"face_0F0.bmp", "face_0FF.bmp", "face_160.png", "face_200.png"};
    // The names that must still be there after any run. Each is wrong in one way only, such as a
    // lower-case digit, a fourth digit, another extension or another base; face_199.bmp is 409
    // when read as hexadecimal, beyond the 256 a run can have.
    std::vector<std::string> kept;
};

// Without --clean the older frames are only reported. The run counts as a success, and the note
// goes to standard error, apart from the summary.
TEST_F(OlderFrames, are_named_in_one_line_and_kept)
{
    const Outcome o = Run({"{dir}/face.bmp", "-o", "{dir}/face", "-f", "bmp,png"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string d = dir.string() + "/";
    // One range for each series, BMP before PNG, each with its first and last name.
    EXPECT_EQ(o.err, "ponyaran-render: 4 older frames remain: " + d + "face_0F0.bmp … " + d + "face_0FF.bmp, " + d +
                         "face_160.png … " + d + "face_200.png; --clean removes them\n");
    for (const std::string& name : older)
        EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST_F(OlderFrames, are_the_same_in_a_folder_too_full_to_be_read_whole)
{
    // A batch's shared output folder: its names are looked up one by one.
    for (int i = 0; i < 6000; ++i)
        std::ofstream(dir / ("filler_" + std::to_string(i) + ".dat"));
    // The folder's own size is measured to make sure that the 6000 fillers made it large;
    // otherwise the test would take the ordinary way through and prove nothing new.
    struct stat folder {};
    ASSERT_EQ(::stat(dir.c_str(), &folder), 0);
    ASSERT_GT(folder.st_size, 64 * 1024);

    // --json gives the names of the removed files one by one, where the text summary gives only
    // the first and the last.
    const Outcome o = Run({"{dir}/face.bmp", "-o", "{dir}/face", "-f", "bmp,png", "--clean", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> paths;
    for (const std::string& name : older)
        paths.push_back((dir / name).string());
    // An exact comparison, order included: the BMP frames first, then the PNG frames, each by
    // rising number.
    EXPECT_EQ(nlohmann::json::parse(o.out)["removed_older_frames"], nlohmann::json(paths));
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(dir / name)) << name;
}

// Tests both sides: all the older frames go, and every near miss stays.
TEST_F(OlderFrames, clean_removes_exactly_them)
{
    const Outcome o = Run({"{dir}/face.bmp", "-o", "{dir}/face", "-f", "bmp,png", "--clean"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find("; removed 4 older frames: "), std::string::npos) << o.out;
    for (const std::string& name : older)
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    // The content is read as well, since a file that was emptied or replaced would still exist.
    EXPECT_EQ(ReadText(dir / "face_0F1.bmp.part"), "keep");
    // The picture is whole: a second run reads it as before.
    EXPECT_EQ(Run({"{dir}/face.bmp", "-q", "-o", "{dir}/face"}).status, 0);
}

// Which series are cleaned depends on the formats of this run, so a folder with another run's PNG
// frames does not lose them to a BMP run.
TEST_F(OlderFrames, only_extensions_the_run_wrote_count)
{
    // A BMP-only run leaves the PNG frames alone and does not name them.
    const Outcome o = Run({"{dir}/face.bmp", "-o", "{dir}/face", "--clean", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto result = nlohmann::json::parse(o.out);
    EXPECT_EQ(result["removed_older_frames"],
              nlohmann::json::array({(dir / "face_0F0.bmp").string(), (dir / "face_0FF.bmp").string()}));
    EXPECT_TRUE(fs::exists(dir / "face_0A0.png"));
    EXPECT_TRUE(fs::exists(dir / "face_200.png"));
}

// Every regular file in `folder` but `except`, as paths.
std::set<std::string> FilesIn(const fs::path& folder, const std::string& except)
{
    // Looks at the folder itself only. The picture is left out because the JSON lists what was
    // written, not what was read.
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != except)
            files.insert(entry.path().string());
    return files;
}

TEST_F(Render, json_prints_one_object_that_lists_exactly_the_files_written)
{
    Sprite("face.bmp");
    // The kinds are chosen so that both shapes occur: a list of frames for each series, and one or
    // two files for the whole run.
    const Outcome o = Run({"{dir}/face.bmp", "--json", "-f", "bmp,png,gif,sheet", "-e", "antlion", "-p", "3"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    ASSERT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
    const auto result = nlohmann::json::parse(o.out);
    EXPECT_EQ(result["picture"], (dir / "face.bmp").string());
    EXPECT_EQ(result["width"], 48);
    EXPECT_EQ(result["height"], 40);
    EXPECT_EQ(result["background"], "#FFFFFF");
    EXPECT_EQ(result["particles"], 697);
    const std::size_t frames = Frames().size();
    EXPECT_EQ(result["frames"], frames);
    // A step gives at most one frame, and the sampling may leave some out, so the steps can be
    // more than the frames but not fewer.
    EXPECT_GE(result["steps"].get<int>(), result["frames"].get<int>());
    EXPECT_EQ(result["older_frames"], nlohmann::json::array());

    std::set<std::string> listed;
    // The second part of what insert returns is false for a file already in the set, so a file
    // listed under two kinds fails here.
    for (const auto& [kind, files] : result["files"].items())
        for (const auto& file : files)
            EXPECT_TRUE(listed.insert(file.get<std::string>()).second) << file;
    // Compared in both directions: a file on disk that is not listed fails as well as one listed
    // but not there.
    EXPECT_EQ(listed, FilesIn(dir, "face.bmp"));
    EXPECT_EQ(result["files"]["bmp"].size(), frames);
    EXPECT_EQ(result["files"]["png"].size(), frames);
    EXPECT_EQ(result["files"]["gif"], nlohmann::json::array({(dir / "face.gif").string()}));
    // The sheet's picture and its data file.
    EXPECT_EQ(result["files"]["sheet"].size(), 2u);
}

// The order of the call is not that of the alphabet, so the lines cannot come out right by being
// sorted. Each picture has its own width, 20, 24 and 28, by which its line is known.
TEST_F(Render, json_gives_a_line_per_picture_in_order_and_errors_on_stderr)
{
    Sprite("b.bmp", 20, 20);
    Sprite("a.bmp", 24, 20);
    Sprite("c.bmp", 28, 20);
    // Number 255 of the ascending series, far beyond what this small picture's run reaches.
    std::ofstream(dir / "b_0FF.bmp") << "older";
    const Outcome o = Run({"{dir}/b.bmp", "{dir}/missing.bmp", "{dir}/a.bmp", "{dir}/c.bmp", "--json", "-j", "3"});
    EXPECT_EQ(o.status, 1);
    // All of standard error: the note about the older frame must not be there, as it is in the
    // object.
    EXPECT_EQ(o.err, "ponyaran-render: " + (dir / "missing.bmp").string() +
                         ": cannot open the file: No such file or directory\n");
    std::vector<nlohmann::json> lines;
    std::istringstream in(o.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    // Four pictures, four lines: the one that failed takes its place among the others.
    ASSERT_EQ(lines.size(), 4u) << o.out;
    EXPECT_EQ(lines[0]["width"], 20);
    // A failed picture has its line too, so that the report lists every picture.
    EXPECT_EQ(lines[1], nlohmann::json({{"picture", (dir / "missing.bmp").string()},
                                        {"status", 1},
                                        {"error", (dir / "missing.bmp").string() +
                                                      ": cannot open the file: No such file or directory"}}));
    EXPECT_EQ(lines[2]["width"], 24);
    EXPECT_EQ(lines[3]["width"], 28);
    // The note on older frames is part of the object.
    EXPECT_EQ(lines[0]["older_frames"], nlohmann::json::array({(dir / "b_0FF.bmp").string()}));
}

// The JSON lines of an outcome, parsed; a line that is not JSON fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& out)
{
    // A bad line is reported and then left out, so the parser cannot throw, and the caller's check
    // of the number of lines fails too.
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
        if (nlohmann::json::accept(line))
            lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// Names that JSON and terminals both treat specially: each line is JSON of
// printable ASCII whose paths are the files themselves.
class JsonNames
    : public Render
    , public ::testing::WithParamInterface<const char*> {};

// Names go from the command line into JSON and back to the disk, so both the escaping and the
// paths must survive the round trip.
TEST_P(JsonNames, are_the_files_names_in_a_line_of_printable_ascii)
{
    const std::string name = GetParam();
    // One good and one missing picture with the same odd name, so the escaping is tested in the
    // list of files and in an error text.
    const fs::path picture = Sprite(name + ".bmp", 20, 16);
    const std::string missing = (dir / (name + "_missing.bmp")).string();
    const Outcome o = Run({picture.string(), missing, "--json", "-f", "gif"});
    EXPECT_EQ(o.status, 1);
    // Works whether char is signed or not: a byte from 0x80 up is either negative and below 0x20,
    // or above 0x7F. The only control character allowed is the newline that ends a line.
    for (const char c : o.out)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F))
            << "byte " << int(static_cast<unsigned char>(c)) << " in " << o.out;
    const std::vector<nlohmann::json> lines = JsonLines(o.out);
    ASSERT_EQ(lines.size(), 2u) << o.out;
    EXPECT_EQ(lines[0]["picture"], picture.string());
    EXPECT_EQ(lines[0]["status"], 0);
    ASSERT_EQ(lines[0]["files"]["gif"].size(), 1u) << o.out;
    // The path is used as the parser gives it back, so an escape that means another character
    // would lead to no file.
    EXPECT_TRUE(fs::exists(lines[0]["files"]["gif"][0].get<std::string>())) << o.out;
    EXPECT_EQ(lines[1]["picture"], missing);
    EXPECT_EQ(lines[1]["status"], 1);
    EXPECT_EQ(lines[1]["error"], missing + ": cannot open the file: No such file or directory");
}

// The tests are named by number, because the values hold characters that a test's name may not
// have.
INSTANTIATE_TEST_SUITE_P(Names, JsonNames,
                         ::testing::Values("a\\b", "say\"hi\"", "a\nb", "\x1b[31mred", "tab\there", "\xe9\xa1\x94",
                                           "c1\xc2\x9b", "del\x7f"),
                         [](const auto& tp) { return "name_" + std::to_string(tp.index); });

// ---- pictures of one call: no run writes another's picture or names --------

struct CallCase {
    // The pictures are drawn in the order given, each path below the test's folder; a folder in
    // the path is created.
    const char* name;
    std::vector<std::string> pictures;  // made as sprites, each of its own size
    std::vector<std::string> args;      // after the pictures
    int status;
    // Its length is also the number of refused pictures expected; all others must be accepted.
    std::vector<std::string> refusals;  // a part of the JSON error of each refused picture, in order
};

class OneCall
    : public Render
    , public ::testing::WithParamInterface<CallCase> {};

// Whatever the pictures and the names, every picture of the call stays as it
// was, and what is on disk is exactly the pictures and the files that the
// accepted pictures' lines list.
TEST_P(OneCall, refuses_a_picture_whose_files_meet_a_picture_or_an_earlier_pictures_files)
{
    // The pictures' bytes are noted before the run and compared after it, which is the point of
    // these cases: the input must outlive every clash of names.
    const CallCase& c = GetParam();
    std::map<std::string, std::string> pictures;
    std::vector<std::string> args;
    for (std::size_t i = 0; i < c.pictures.size(); ++i) {
        fs::create_directories((dir / c.pictures[i]).parent_path());
        // The sizes grow with the place in the list: 20 x 16, 28 x 20, 36 x 24. So no two pictures
        // have equal bytes, and one overwritten by another is noticed.
        const fs::path path = Sprite(c.pictures[i], 20 + 8 * static_cast<int>(i), 16 + 4 * static_cast<int>(i));
        pictures[path.string()] = ReadText(path);
        args.push_back(path.string());
    }
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--json", "-j", "2"});
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, c.status) << o.err;

    std::set<std::string> listed;
    std::vector<std::string> refusals;
    for (const nlohmann::json& line : JsonLines(o.out)) {
        // The files of a refused picture are not added to the list. If it had written any, the
        // comparison with the disk at the end would find them.
        if (line["status"] != 0) {
            refusals.push_back(line["error"]);
            continue;
        }
        for (const auto& [kind, files] : line["files"].items())
            for (const auto& file : files)
                listed.insert(file.get<std::string>());
        // A picture whose name looks like an older frame must be neither removed nor reported as
        // one. The default value covers lines that lack the key.
        for (const char* older : {"older_frames", "removed_older_frames"})
            for (const auto& file : line.value(older, nlohmann::json::array()))
                EXPECT_EQ(pictures.count(file.get<std::string>()), 0u) << file;
    }
    // Stops here when the numbers differ, as the loop goes through both lists by the same index.
    ASSERT_EQ(refusals.size(), c.refusals.size()) << o.out;
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        const std::string expected = InDir(c.refusals[i]);
        EXPECT_NE(refusals[i].find(expected), std::string::npos) << refusals[i];
        // The same text must be on standard error as well, so the two reports agree.
        EXPECT_NE(o.err.find(expected), std::string::npos) << o.err;
    }
    ExpectKeptAndOnlyListed(pictures, std::move(listed));
}

// For two pictures with the same outputs the first in the call is accepted and the later refused.
// For an output that is itself a picture of the call, the one that would write it is refused, even
// when it comes first. In the case with face.gif both are refused, since that picture's own GIF
// would replace it. face_100.bmp in the clean case is number 256, a name that a longer run could
// really have left.
INSTANTIATE_TEST_SUITE_P(
    Cases, OneCall,
    ::testing::Values(
        CallCase{"two_folders_into_one",
                 {"a/face.bmp", "b/face.bmp"},
                 {"-o", "{dir}/both/"},
                 1,
                 {"b/face.bmp: the output {dir}/both/face_000.bmp is also an output of {dir}/a/face.bmp, an earlier "
                  "picture of this call; nothing was written"}},
        CallCase{"one_folder_two_extensions",
                 {"same/face.bmp", "same/face.dib"},
                 {"-f", "png,gif"},
                 1,
                 {"same/face.dib: the output {dir}/same/face_000.png is also an output of {dir}/same/face.bmp"}},
        CallCase{"one_picture_twice", {"face.bmp"}, {"{dir}/./face.bmp"}, 1, {"is also an output of {dir}/face.bmp"}},
        CallCase{"a_picture_is_a_frame_of_another",
                 {"face.bmp", "face_000.bmp"},
                 {},
                 1,
                 {"{dir}/face.bmp: the output {dir}/face_000.bmp would overwrite the picture {dir}/face_000.bmp, "
                  "which this call reads; nothing was written"}},
        CallCase{"a_picture_is_a_gif_of_another_and_its_own",
                 {"face.bmp", "face.gif"},
                 {"-f", "gif,bmp"},
                 1,
                 {"{dir}/face.bmp: the output {dir}/face.gif would overwrite the picture {dir}/face.gif",
                  "{dir}/face.gif: the output {dir}/face.gif would overwrite the picture itself"}},
        CallCase{
            "a_picture_in_the_out_folder",
            {"face.bmp", "out/face_003.png"},
            {"-o", "{dir}/out/", "-f", "png"},
            1,
            {"{dir}/face.bmp: the output {dir}/out/face_003.png would overwrite the picture {dir}/out/face_003.png"}},
        CallCase{
            "a_later_picture_in_the_out_folder",
            {"out/face_0F0.bmp", "face.bmp"},
            {"-o", "{dir}/out/"},
            1,
            {"{dir}/face.bmp: the output {dir}/out/face_0F0.bmp would overwrite the picture {dir}/out/face_0F0.bmp"}},
        // Frame names that this run does not give, but an older, longer run could.
        CallCase{"clean_spares_a_picture_named_like_an_older_frame",
                 {"face_100.bmp", "face.bmp", "face_200.bmp"},
                 {"--clean"},
                 0,
                 {}},
        CallCase{"different_bases_share_a_folder",
                 {"face.bmp", "face_0.bmp", "faces.bmp"},
                 {"-f", "bmp,png,gif,sheet"},
                 0,
                 {}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// A picture that is a link is named as it was typed, not as the file it links to.
TEST_F(Render, a_linked_picture_is_named_as_typed_in_a_refusal)
{
    Sprite("face.bmp");
    Sprite("face_000.bmp");
    // The target of a symbolic link is read from the link's own folder, so the bare name is
    // enough.
    fs::create_symlink("face_000.bmp", dir / "link.bmp");
    const Outcome o = Run({"{dir}/face.bmp", "{dir}/link.bmp", "-q"});
    EXPECT_EQ(o.status, 1);
    const std::string d = dir.string() + "/";
    // The clash is found through the file that the link leads to, but the message uses the name
    // from the command line and says that it is a link; otherwise the user would look for a
    // picture they never named.
    EXPECT_EQ(o.err, "ponyaran-render: " + d + "face.bmp: the output " + d +
                         "face_000.bmp would overwrite the picture " + d +
                         "link.bmp (a link to it), which this call reads; nothing was written\n");
}

// A --out folder whose path holds a file says so.
TEST_F(Render, an_out_folder_in_the_place_of_a_file_names_the_file)
{
    Sprite("face.bmp");
    std::ofstream(dir / "notes.txt") << "notes";
    // The file is once the folder itself and once a parent of it. Both messages must end with the
    // file that is in the way and not with the deeper folder.
    for (const std::string out : {"notes.txt/", "notes.txt/frames/"}) {
        const Outcome o = Run({"{dir}/face.bmp", "-o", "{dir}/" + out});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "ponyaran-render: " + dir.string() + "/" + out + ": cannot make the folder: " + dir.string() +
                             "/notes.txt is a file, not a folder\n");
    }
    // The file in the way is still there with its content.
    EXPECT_EQ(ReadText(dir / "notes.txt"), "notes");
}

// ---- pictures of one call by other paths: the same file is the same picture ---

struct PathCase {
    // As in the cases above, but here one file is reached under two names, so comparing paths as
    // text would not find the clash.
    const char* name;
    bool mount;                                              // b is a bind mount of a (as root only)
    std::vector<std::string> pictures;                       // made as sprites, each of its own size
    // Made after the pictures, since the first name of a pair must exist already.
    std::vector<std::pair<std::string, std::string>> links;  // hard links: the file, its other name
    std::vector<std::string> args;                           // the pictures and options of the call
    // With no refusal this is 0, and then no picture may be refused.
    int status;
    const char* refusal;  // a part of the JSON error of the one refused picture, or empty
};

class SameFileByAnotherPath
    : public Render
    , public ::testing::WithParamInterface<PathCase> {};

// Every picture and every other name of it stay as they were, and what is on
// disk is exactly them and the files that the accepted pictures' lines list.
TEST_P(SameFileByAnotherPath, is_the_same_picture)
{
    const PathCase& c = GetParam();
    std::map<std::string, std::string> kept;
    // Drawn as in the earlier table, with a size of its own for each, so the bytes tell the
    // pictures apart.
    for (std::size_t i = 0; i < c.pictures.size(); ++i) {
        fs::create_directories((dir / c.pictures[i]).parent_path());
        const fs::path path = Sprite(c.pictures[i], 20 + 8 * static_cast<int>(i), 16 + 4 * static_cast<int>(i));
        kept[path.string()] = ReadText(path);
    }
    for (const auto& [file, name] : c.links) {
        // Both names lead to the same data, so writing to one changes what the other reads. For
        // that reason each is noted and compared on its own.
        fs::create_hard_link(dir / file, dir / name);
        kept[(dir / name).string()] = ReadText(dir / file);
    }
    std::vector<std::string> through;
    if (c.mount) {
        fs::create_directory(dir / "b");
        // A trial first: the mount is made in a namespace of its own, which ends with the command,
        // so nothing remains mounted. Where the user may not do this the test is skipped.
        if (Shell("unshare -m mount --bind '" + InDir("{dir}/a") + "' '" + InDir("{dir}/b") + "'").first != 0)
            GTEST_SKIP() << "no bind mount can be made here (as root only)";
        // The shell takes the two folders as its first arguments, mounts, drops them with shift
        // and becomes the renderer by exec. The "sh" after the script fills its argument number 0.
        // As every stage replaces itself and starts no child to wait for, the harness still waits
        // for the renderer and can stop it.
        through = {"unshare",
                   "-m",
                   "sh",
                   "-c",
                   "mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"",
                   "sh",
                   InDir("{dir}/a"),
                   InDir("{dir}/b")};
    }
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--json", "-j", "2"});
    const Outcome o = Run(args, through);
    EXPECT_EQ(o.status, c.status) << o.err;

    // Inside the mount b/ is a/; here b/ is empty.
    const auto here = [&](std::string path) {
        // The mount exists for the child only. Paths that it reports under b/ are turned into
        // paths under a/, where the test can see the files.
        if (c.mount && path.rfind(InDir("{dir}/b/"), 0) == 0)
            path.replace(0, InDir("{dir}/b/").size(), InDir("{dir}/a/"));
        return path;
    };
    std::set<std::string> listed;
    std::vector<std::string> refusals;
    for (const nlohmann::json& line : JsonLines(o.out)) {
        if (line["status"] != 0)
            refusals.push_back(line["error"]);
        // Files are taken from every line, refused or not, with an empty object where there is
        // none, so a refused picture that did write something would be listed and compared as
        // well.
        const nlohmann::json files = line.value("files", nlohmann::json::object());
        for (const auto& [kind, names] : files.items())
            for (const auto& name : names)
                listed.insert(here(name.get<std::string>()));
    }
    // The first character is the terminator in an empty text, so this expects one refusal when a
    // text is given and none otherwise.
    ASSERT_EQ(refusals.size(), *c.refusal ? 1u : 0u) << o.out;
    if (*c.refusal) {
        EXPECT_NE(refusals.front().find(InDir(c.refusal)), std::string::npos) << refusals.front();
    }
    // Checks the pictures and their further names together: none changed, and no file beside them
    // that was not reported.
    ExpectKeptAndOnlyListed(kept, std::move(listed));
}

// The three situations of the earlier table come back here, once by hard links and once by a
// mount: an output that is a picture, two pictures that are one, and an older frame's name that
// belongs to a picture. A rename over a hard link would leave the other name intact, yet it is
// refused all the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameFileByAnotherPath,
    ::testing::Values(
        PathCase{"a_hard_link_at_a_frames_name_is_the_picture",
                 false,
                 {"a/face.bmp", "b/pic.bmp"},
                 {{"b/pic.bmp", "a/face_000.bmp"}},
                 {"{dir}/a/face.bmp", "{dir}/b/pic.bmp"},
                 1,
                 "{dir}/a/face.bmp: the output {dir}/a/face_000.bmp would overwrite the picture {dir}/b/pic.bmp, "
                 "which this call reads; nothing was written"},
        PathCase{"a_hard_link_of_its_own_picture",
                 false,
                 {"face.bmp"},
                 {{"face.bmp", "face_003.bmp"}},
                 {"{dir}/face.bmp"},
                 1,
                 "{dir}/face.bmp: the output {dir}/face_003.bmp would overwrite the picture itself"},
        PathCase{"clean_spares_a_hard_link_of_a_picture",
                 false,
                 {"face.bmp", "pic.bmp"},
                 {{"pic.bmp", "face_100.bmp"}},
                 {"{dir}/face.bmp", "{dir}/pic.bmp", "--clean"},
                 0,
                 ""},
        PathCase{"a_picture_in_a_mounted_folder_is_a_frame",
                 true,
                 {"a/face.bmp", "a/face_000.bmp"},
                 {},
                 {"{dir}/a/face.bmp", "{dir}/b/face_000.bmp"},
                 1,
                 "{dir}/a/face.bmp: the output {dir}/a/face_000.bmp would overwrite the picture {dir}/b/face_000.bmp"},
        PathCase{"one_picture_by_two_mounted_folders",
                 true,
                 {"a/face.bmp"},
                 {},
                 {"{dir}/a/face.bmp", "{dir}/b/face.bmp"},
                 1,
                 "{dir}/b/face.bmp: the output {dir}/b/face_000.bmp is also an output of {dir}/a/face.bmp"},
        PathCase{"clean_spares_a_picture_in_a_mounted_folder",
                 true,
                 {"a/face.bmp", "a/face_100.bmp"},
                 {},
                 {"{dir}/a/face.bmp", "{dir}/b/face_100.bmp", "--clean"},
                 0,
                 ""}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---- calls into one base: one at a time ----------------------------------------

// The renderer started on `args`, its standard error a pipe read line by line.
class Started {
public:
    // The arguments are passed on as they are, so "{dir}" must be replaced by the caller. Standard
    // output goes to the file `out`. When the start fails there is no child, and Line returns an
    // empty text.
    explicit Started(std::vector<std::string> args, const fs::path& out)
    {
        std::string program = PONYARAN_RENDER;
        // The strings must be variables that live until the child is started, because the list
        // holds pointers to them.
        std::vector<char*> argv{program.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int pipe[2];
        // Both ends are closed in the child when it starts its program; the copy that dup2 makes
        // as descriptor 2 stays open. So the child holds the pipe only as its standard error.
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 2);
        // On success the number of the child is positive; -1 marks that there is none to wait for.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        // The writing end has been closed on this side just before. Otherwise the pipe would not
        // report its end when the child exits, and reading would go on until the time bound.
        err_ = pipe[0];
    }
    // A test that an ASSERT ends early still waits for its child here, so no process goes on
    // writing into a folder that is about to be removed.
    ~Started()
    {
        if (pid_ > 0)
            Wait();
        if (err_ >= 0)
            ::close(err_);
    }

    // The next line on standard error, with its newline; what is left at its
    // end, or after the harness's time bound.
    std::string Line()
    {
        // Taken byte by byte, so nothing after the newline is read and lost, and the next call
        // starts at the next line.
        std::string line;
        char c = 0;
        pollfd ready{err_, POLLIN, 0};
        while (line.empty() || line.back() != '\n') {
            // poll counts in milliseconds, so 300 s are 300,000; the bound holds for each byte and
            // not for the whole line. A timeout makes poll return 0, the end of the pipe makes
            // read return 0, and both end the loop with what has been gathered.
            if (::poll(&ready, 1, static_cast<int>(ChildTimeBound.count() * 1000)) != 1 || ::read(err_, &c, 1) != 1)
                break;
            line += c;
        }
        return line;
    }

    // Waits for the end; the outcome's `err` is what standard error says from now.
    Outcome Wait()
    {
        // The output file is not read here, so `out` stays empty in this outcome.
        Outcome o;
        // The pipe is read to its end before waiting. A child with more to say than the pipe holds
        // would otherwise stand still, and the wait with it.
        for (std::string line = Line(); !line.empty(); line = Line())
            o.err += line;
        WaitBounded(pid_, ChildTimeBound, o);
        // Marks the child as reaped, so that the destructor does not wait for the same number
        // again.
        pid_ = -1;
        return o;
    }

private:
    pid_t pid_ = -1;
    int err_ = -1;
};

// While another run writes a base (here the test itself, through the lock the
// renderer takes), a call into that base says who and waits, writing
// nothing; a call into another base of the same folder goes on at once. Once
// the other ends, the waiting call writes the same frames. No lock file stays.
TEST_F(Render, a_call_into_a_base_another_run_writes_waits_for_it)
{
    Sprite("face.bmp");
    // The test itself plays the other run and holds the lock on the base "x" until `held` is
    // reset.
    auto held = std::make_unique<BaseLock>((dir / "x").string(), BaseLock::Busy());
    ASSERT_TRUE(fs::exists(dir / ".x.lock"));

    // Run returns only when its child has ended, so the lock on "x" cannot have held this call up.
    // Its frames serve as the pattern for the waiting call.
    const Outcome other = Run({"{dir}/face.bmp", "-q", "-o", "{dir}/y"});
    ASSERT_EQ(other.status, 0) << other.err;
    const std::vector<fs::path> frames = Frames("y");
    ASSERT_FALSE(frames.empty());
    // The lock on a base goes away with the run that took it.
    EXPECT_FALSE(fs::exists(dir / ".y.lock"));

    // The arguments go through InDir because this class does not replace the marker. The output is
    // kept in the test's folder.
    Started waiting({InDir("{dir}/face.bmp"), "-o", InDir("{dir}/x")}, dir / "waiting.out");
    // Reading this line also sets the order: once it has arrived, the child has met the lock, so
    // the next check is of a child that waits and not of one that has only just started.
    EXPECT_EQ(waiting.Line(), "ponyaran-render: " + InDir("{dir}/x") + ": another cli_test (pid " +
                                  std::to_string(::getpid()) + ") is writing these frames; waiting\n");
    EXPECT_TRUE(Frames("x").empty());
    // Gives up the lock while the child waits. It must come before Wait, which would otherwise run
    // into the time bound.
    held.reset();
    const Outcome o = waiting.Wait();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    ASSERT_EQ(Frames("x").size(), frames.size());
    for (const fs::path& frame : frames) {
        const std::string name = frame.filename().string();
        // "y_000.bmp" without its first letter and with "x" in front gives "x_000.bmp". The wait
        // must have no effect on the frames.
        EXPECT_EQ(ReadText(dir / ("x" + name.substr(1))), ReadText(frame)) << name;
    }
    EXPECT_FALSE(fs::exists(dir / ".x.lock"));
}

// ---- summaries and warnings ----------------------------------------------------

struct CleanCase {
    const char* name;
    std::vector<std::string> older;  // files made before the run
    // Only the end is given, since the beginning holds the folder and the number of frames.
    const char* ending;              // how the summary line ends
};

class CleanSummary
    : public Render
    , public ::testing::WithParamInterface<CleanCase> {};

// The summary must be right for none, one and several, where the words and the way of listing
// differ.
TEST_P(CleanSummary, says_what_was_removed_and_nothing_when_nothing_was)
{
    const CleanCase& c = GetParam();
    Sprite("face.bmp", 20, 16);
    for (const std::string& name : c.older)
        std::ofstream(dir / name) << "older";
    const Outcome o = Run({"{dir}/face.bmp", "--clean", "-f", "bmp,gif"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string ending = InDir(c.ending);
    // Protects the subtraction below from wrapping when the output is shorter than expected.
    ASSERT_GE(o.out.size(), ending.size()) << o.out;
    EXPECT_EQ(o.out.substr(o.out.size() - ending.size()), ending) << o.out;
}

// In the first case the line ends right after the GIF's name, so a remark about nothing having
// been removed would fail. One file is named alone and in the singular, two or more as first and
// last.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanSummary,
    ::testing::Values(CleanCase{"none", {}, ".bmp; {dir}/face.gif\n"},
                      CleanCase{"one", {"face_0F0.bmp"}, "face.gif; removed 1 older frame: {dir}/face_0F0.bmp\n"},
                      CleanCase{"two",
                                {"face_0F0.bmp", "face_0F1.bmp"},
                                "; removed 2 older frames: {dir}/face_0F0.bmp … {dir}/face_0F1.bmp\n"}),
    [](const auto& tp) { return std::string(tp.param.name); });

struct FrameNameCase {
    const char* name;
    std::vector<std::string> args;
    // The text without the program's name and the word "warning", which the test puts in front.
    const char* warning;  // the line on stderr, or "" for none
};

class FrameNameWarning
    : public Render
    , public ::testing::WithParamInterface<FrameNameCase> {};

// The warning advises and does not stop anything: the status is 0 in each case, and with --json
// the warning still goes to standard error.
TEST_P(FrameNameWarning, is_given_when_the_engines_cannot_find_the_frames_by_name)
{
    const FrameNameCase& c = GetParam();
    Sprite("face.bmp", 20, 16);
    std::vector<std::string> args{"{dir}/face.bmp", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, c.warning[0] == '\0' ? "" : "ponyaran-render: warning: " + std::string(c.warning) + "\n");
}

// The default names bring no warning in either layout. Other names are warned about in both, but
// in different words, because PixiJS can still use them in the hash layout. Without a sheet the
// option has no effect, and nothing is said.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameNameWarning,
    ::testing::Values(
        FrameNameCase{"default_hash", {"-f", "sheet"}, ""},
        FrameNameCase{"default_array", {"-f", "sheet", "--sheet-data", "array"}, ""},
        FrameNameCase{
            "titled_hash",
            {"-f", "sheet", "--frame-name", "{title}_{frame}"},
            "--frame-name {title}_{frame}: Phaser's Aseprite import finds the sheet's frames only by the names "
            "{frame} gives (0, 1, ...); PixiJS finds them by these names in the hash layout"},
        FrameNameCase{"titled_array",
                      {"-f", "sheet", "--frame-name", "{frame}.{extension}", "--sheet-data", "array"},
                      "--frame-name {frame}.{extension} with --sheet-data array: neither Phaser's Aseprite import nor "
                      "PixiJS finds the sheet's frames by names other than {frame} (0, 1, ...)"},
        FrameNameCase{"titled_without_a_sheet", {"-f", "gif", "--frame-name", "{title}_{frame}"}, ""}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---- the command line ----------------------------------------------------------

struct PlaceCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> written;  // besides the pictures
};

class PicturesAnywhere
    : public Render
    , public ::testing::WithParamInterface<PlaceCase> {};

// --format takes one value each time. If it took every word after it, the pictures that follow
// would be read as formats.
TEST_P(PicturesAnywhere, one_format_value_and_the_pictures_wherever_they_stand)
{
    // Both pictures are drawn for every case, and the whole folder is compared, so a picture that
    // was passed over shows as missing files.
    const PlaceCase& c = GetParam();
    Sprite("a.bmp", 20, 16);
    Sprite("b.bmp", 20, 16);
    const Outcome o = Run(c.args);
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> expected{"a.bmp", "b.bmp"};
    expected.insert(expected.end(), c.written.begin(), c.written.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
}

// Short names for the two pictures, so that the place of the option is easy to see in the table.
const std::string A = "{dir}/a.bmp";
const std::string B = "{dir}/b.bmp";

// The same two pictures each time with the option in another place. In the last case it stands
// twice, and both values hold for both pictures, the one named before the second option included.
INSTANTIATE_TEST_SUITE_P(
    Cases, PicturesAnywhere,
    ::testing::Values(
        PlaceCase{"format_first", {"-f", "gif", A, B}, {"a.gif", "b.gif"}},
        PlaceCase{"format_between", {A, "--format", "gif,webp", B}, {"a.gif", "a.webp", "b.gif", "b.webp"}},
        PlaceCase{"format_last", {A, B, "-f", "webp"}, {"a.webp", "b.webp"}},
        PlaceCase{"format_joined", {"--format=gif", A, B}, {"a.gif", "b.gif"}},
        PlaceCase{"format_twice", {"-f", "gif", A, "-f", "webp", B}, {"a.gif", "a.webp", "b.gif", "b.webp"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The base of a picture's files: its name less the extension it has, or the
// -o that names a whole-run file asked for.
struct FileNameCase {
    // The name and the arguments decide what is written; the list must be complete, as the whole
    // folder is compared.
    const char* name;
    const char* picture;
    std::vector<std::string> args;
    std::vector<std::string> written;  // besides the picture
};

class FilesNamed
    : public Render
    , public ::testing::WithParamInterface<FileNameCase> {};

// The picture is drawn under the odd name with BMP content, so the name has no influence on how it
// is read.
TEST_P(FilesNamed, after_the_picture_less_its_extension_or_as_out_names_them)
{
    const FileNameCase& c = GetParam();
    Sprite(c.picture, 20, 16);
    std::vector<std::string> args{"{dir}/" + std::string(c.picture)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> expected{c.picture};
    expected.insert(expected.end(), c.written.begin(), c.written.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesNamed,
    ::testing::Values(FileNameCase{"no_extension", "slime", {"-f", "gif"}, {"slime.gif"}},
                      FileNameCase{"short_extension", "a.b", {"-f", "gif"}, {"a.gif"}},
                      FileNameCase{"long_extension", "face.jpeg", {"-f", "gif,webp"}, {"face.gif", "face.webp"}},
                      FileNameCase{"two_dots", "x.tar.gz", {"-f", "gif"}, {"x.tar.gif"}},
                      FileNameCase{"hidden_file", ".hidden", {"-f", "gif"}, {".hidden.gif"}},
                      // The names the window has always loaded lose their last four characters.
                      FileNameCase{"upper_case_bmp", "FACE.BMP", {"-f", "gif"}, {"FACE.gif"}},
                      FileNameCase{"dib", "face.dib", {"-f", "gif"}, {"face.gif"}},
                      FileNameCase{"a_name_that_is_all_extension", ".png", {"-f", "gif"}, {".gif"}},
                      // An -o with the ending of a chosen whole-run file names that file.
                      FileNameCase{
                          "out_names_the_gif", "face.bmp", {"-o", "{dir}/anim.gif", "-f", "gif"}, {"anim.gif"}},
                      FileNameCase{"out_names_the_gif_beside_the_webp",
                                   "face.bmp",
                                   {"-o", "{dir}/anim.gif", "-f", "gif,webp"},
                                   {"anim.gif", "anim.webp"}},
                      FileNameCase{"out_names_the_sheet_data",
                                   "face.bmp",
                                   {"-o", "{dir}/anim_sheet.json", "-f", "sheet"},
                                   {"anim_sheet.json", "anim_sheet.png"}},
                      // An ending of a file that is not asked for is part of the base.
                      FileNameCase{"out_ending_in_an_output_not_chosen",
                                   "face.bmp",
                                   {"-o", "{dir}/anim.gif", "-f", "webp"},
                                   {"anim.gif.webp"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The help is made from the tables: every output kind, and the limits.
TEST_F(Render, help_names_every_output_kind_and_the_limits)
{
    // The expected texts are built from the same constants that the program checks against, so a
    // limit that changes without its help text is found here.
    const Outcome o = Run({"--help"});
    ASSERT_EQ(o.status, 0);
    // A line of --format's help for each kind: its word, then the first line of its help.
    for (const OutputKindRow& row : OutputKinds) {
        // The first line of a kind's help is looked up, then the start of the line that holds it.
        const std::string help = row.help;
        const std::size_t at = o.out.find(" " + help.substr(0, help.find('\n')) + "\n");
        ASSERT_NE(at, std::string::npos) << row.word << "\n" << o.out;
        // Without a newline before it rfind gives the largest value, and adding 1 makes that 0,
        // the start of the text.
        const std::size_t lineStart = o.out.rfind('\n', at) + 1;
        // The first character of the line that is no space must be where the kind's word begins,
        // so the word leads its line and is not just mentioned in it.
        EXPECT_EQ(o.out.substr(lineStart, at - lineStart).find_first_not_of(' '),
                  o.out.substr(lineStart, at - lineStart).find(row.word))
            << row.word;
    }
    const std::string side = std::to_string(MaxImageSide);
    EXPECT_NE(o.out.find("at most " + side + "x" + side + "\npixels with 1 to " + std::to_string(MaxForegroundPixels) +
                         " foreground pixels"),
              std::string::npos)
        << o.out;
    // Counting up starts at 0, so the highest number is one below the number of steps; counting
    // down starts at the number itself.
    EXPECT_NE(o.out.find(std::to_string(MaxSteps - 1) + " counting up, or " + std::to_string(MaxSteps)),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("sampling slider position: " + std::to_string(MaxSamplingRate) + " writes every drawn step"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("(" + std::to_string(MinSamplingRate) + "-" + std::to_string(MaxSamplingRate) + ", default " +
                         std::to_string(DefaultSamplingRate) + ")\n"),
              std::string::npos)
        << o.out;
    // The picture does not exist and need not: only the message about the value just below the
    // range is looked for.
    const Outcome low = Run({"{dir}/a.bmp", "-r", std::to_string(MinSamplingRate - 1)});
    EXPECT_NE(low.err.find("is outside " + std::to_string(MinSamplingRate) + "-" + std::to_string(MaxSamplingRate)),
              std::string::npos)
        << low.err;
}

// A sheet larger than engines take is refused with the scale that fits,
// before any file is written: the run's frames are counted ahead.
TEST_F(Render, a_sheet_over_the_texture_limit_is_refused_naming_the_scale_that_fits)
{
    // Wide frames make the limit easy to reach: at scale 16 each is 3072 x 1024, and a sheet of
    // 8192 x 8192 holds 2 columns and 8 rows, 16 frames.
    Sprite("face.bmp", 192, 64);
    // Asked for alone, the sheet is refused before anything is written.
    const Outcome alone = Run({"{dir}/face.bmp", "-f", "sheet", "-e", "weather-left", "--scale", "16"});
    EXPECT_EQ(alone.status, 1) << alone.err;
    EXPECT_NE(alone.err.find("face_sheet.png: the sheet of "), std::string::npos) << alone.err;
    EXPECT_NE(alone.err.find("; nothing was written\n"), std::string::npos) << alone.err;
    // Nothing at all was made, so the frames had been counted before the first output was opened.
    EXPECT_EQ(Names(), std::vector<std::string>{"face.bmp"});
    // Beside other outputs, those are made and the sheet is named as failed.
    const Outcome o = Run({"{dir}/face.bmp", "-f", "bmp,gif,sheet", "-e", "weather-left", "--scale", "16"});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("face_sheet.png: the sheet of "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("larger than 8192 x 8192 pixels"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("face.gif stay\n"), std::string::npos) << o.err;
    // The GIF is made although the sheet was refused, and neither of the sheet's two files is
    // there.
    EXPECT_TRUE(fs::exists(dir / "face.gif"));
    EXPECT_FALSE(fs::exists(dir / "face_sheet.png"));
    EXPECT_FALSE(fs::exists(dir / "face_sheet.json"));
    // The frames are those of the same run without the sheet.
    const std::vector<fs::path> written = Frames();
    // The same run without the sheet writes over the same names; the list of frames must not
    // change, which shows that counting ahead did not disturb the run.
    ASSERT_EQ(Run({"{dir}/face.bmp", "-q", "-e", "weather-left"}).status, 0);
    EXPECT_EQ(Frames(), written);
    // The real number of frames is used for the arithmetic below, so the test does not depend on a
    // fixed length.
    const std::size_t frames = Frames().size();
    ASSERT_GT(frames, 0u);
    EXPECT_NE(o.err.find("the sheet of " + std::to_string(frames) + " frames"), std::string::npos) << o.err;
    // The 192 x 64 frames fit at a scale when as many columns as 8192
    // pixels take, times as many rows, hold them all.
    const auto fitsAt = [&](int scale) {
        // Whole-number division drops the part of a frame that no longer fits. At scale 8 a frame
        // is 1536 x 512, which gives 5 columns and 16 rows, room for 80.
        return static_cast<std::size_t>(8192 / (192 * scale)) * static_cast<std::size_t>(8192 / (64 * scale)) >= frames;
    };
    // Makes sure that the sheet is really too large at 16; otherwise the search below would have
    // no meaning.
    ASSERT_FALSE(fitsAt(16));
    // Goes up while the next scale still fits. It ends by itself, since each larger scale holds no
    // more frames than the one before and 16 has just been shown to be too large.
    int fits = 1;
    while (fitsAt(fits + 1))
        ++fits;
    EXPECT_NE(o.err.find("--scale " + std::to_string(fits) + " is the largest at which it fits"), std::string::npos)
        << o.err;
}

// A sheet that the run's own frames fit is made, though as many frames as
// a run may have would not fit: 48 x 40 frames at x16 fit 10 to a row and
// 12 rows, not 256.
TEST_F(Render, a_sheet_that_fits_the_runs_frames_is_made_at_a_scale_too_large_for_256)
{
    // The default sprite of 48 x 40 becomes 768 x 640 at scale 16. The lowest rate keeps the
    // number of frames small.
    Sprite("face.bmp");
    const Outcome o = Run({"{dir}/face.bmp", "-f", "bmp,sheet", "-e", "antlion", "-r", "1", "--scale", "16"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::size_t frames = Frames().size();
    ASSERT_GT(frames, 0u);
    // The 120 places are 10 columns by 12 rows. The check shows that the case is the one intended:
    // the frames fit while 256 would not.
    ASSERT_LE(frames, 120u);
    EXPECT_TRUE(fs::exists(dir / "face_sheet.png"));
    EXPECT_TRUE(fs::exists(dir / "face_sheet.json"));
}

// A name longer than the file system takes is refused before any file is
// written, naming the longest name of the run and the limit.
TEST_F(Render, a_name_too_long_for_the_file_system_is_refused_before_any_file_is_written)
{
    // 246 bytes and ".bmp": the frames' names fit, "_sheet.json" does not.
    const std::string name = std::string(246, 'n') + ".bmp";
    // The picture's own name has 250 bytes and is allowed. The names made from it decide:
    // "_000.bmp" gives 254, ".webp" 251 and "_sheet.json" 246 + 11 = 257.
    Sprite(name);
    const Outcome o = Run({"{dir}/" + name, "-f", "bmp,gif,webp,sheet"});
    EXPECT_EQ(o.status, 1) << o.err;
    // The longest name is the one reported, with its length and the limit, though the frames would
    // have been written first and would have fitted.
    EXPECT_EQ(o.err, "ponyaran-render: " + (dir / (std::string(246, 'n') + "_sheet.json")).string() +
                         ": the file name is 257 bytes long, longer than the 255 bytes a file name may have here; "
                         "nothing was written\n");
    EXPECT_EQ(Names(), std::vector<std::string>{name});
    // Not even the --out folder is made.
    EXPECT_EQ(Run({"{dir}/" + name, "-f", "sheet", "-o", "{dir}/made/"}).status, 1);
    // The folder is still as it was, so the length of the names is checked before the output
    // folder is created.
    EXPECT_EQ(Names(), std::vector<std::string>{name});
    // Without the sheet every name fits.
    EXPECT_EQ(Run({"{dir}/" + name, "-q", "-f", "bmp,gif,webp"}).status, 0);
}

// A whole-run output that fails leaves the others written, and the failed
// picture's JSON line lists the files that stay as a finished one does.
TEST_F(Render, a_failed_pictures_json_lists_the_files_that_stay)
{
    Sprite("face.bmp");
    // Blocks the GIF only. It is made after the frames, so they are all there, and the WebP that
    // follows is tried all the same.
    fs::create_directory(dir / "face.gif");
    const Outcome o = Run({"{dir}/face.bmp", "--json", "-f", "bmp,gif,webp"});
    EXPECT_EQ(o.status, 1);
    const std::vector<nlohmann::json> lines = JsonLines(o.out);
    ASSERT_EQ(lines.size(), 1u) << o.out;
    const nlohmann::json& line = lines[0];
    EXPECT_EQ(line["status"], 1);
    // The error begins with the file that failed, and the system's reason after it is left open.
    EXPECT_EQ(line["error"].get<std::string>().rfind((dir / "face.gif").string() + ": cannot write the file: ", 0), 0u)
        << line;
    std::vector<std::string> frames;
    for (const fs::path& frame : Frames())
        frames.push_back(frame.string());
    ASSERT_FALSE(frames.empty());
    // The whole object is compared: both kinds that were written are there with all their files,
    // and the failed GIF has no key, not even with an empty list.
    EXPECT_EQ(line["files"], nlohmann::json({{"bmp", frames}, {"webp", {(dir / "face.webp").string()}}})) << line;
    EXPECT_TRUE(fs::exists(dir / "face.webp"));
}

// ---- the sheet in game engines -------------------------------------------------

struct EngineCase {
    // Names the layout under test; the arguments add to a run that already makes a sheet.
    const char* name;
    std::vector<std::string> args;
    bool phaser;  // Phaser's Aseprite import finds frames by number: the default names only
};

class SheetInEngines
    : public Render
    , public ::testing::WithParamInterface<EngineCase> {};

// The sheet is loaded by the engines themselves, so it is their reading of the data that counts
// and not only the format's description.
TEST_P(SheetInEngines, every_frame_is_its_own_picture)
{
    const fs::path engines = PONYARAN_ENGINES_DIR;
    // Node and the two engines are needed only here. Where they are not installed the test is
    // skipped and does not fail.
    if (!HasProgram("node"))
        GTEST_SKIP() << "Node is not installed";
    if (!fs::exists(engines / "node_modules" / "pixi.js") || !fs::exists(engines / "node_modules" / "phaser"))
        GTEST_SKIP() << "the engines are not installed: npm ci in " << engines.string();
    const EngineCase& c = GetParam();
    Sprite("face.bmp");
    std::vector<std::string> args{"{dir}/face.bmp", "-q", "-f", "bmp,sheet", "-e", "weather-left"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(Run(args).status, 0);
    const std::size_t frames = Frames().size();
    // At least two rows are wanted, since mistakes in the vertical position cannot show in a sheet
    // of one.
    ASSERT_GT(frames, 16u);  // more than one row
    // The script gets the data file, the number of frames expected and, when Phaser is to be tried
    // as well, one more word.
    const auto [status, out] =
        Shell("node '" + (engines / "load_sheet.mjs").string() + "' '" + (dir / "face_sheet.json").string() + "' " +
              std::to_string(frames) + (c.phaser ? " phaser" : ""));
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("PixiJS: " + std::to_string(frames) + " textures by name"), std::string::npos) << out;
    if (c.phaser) {
        // The animation lasts 100 ms for each frame, so 20 frames would be 2000 ms. The word
        // "different" asks that no two frames show the same part of the sheet.
        EXPECT_NE(out.find("Phaser: animation \"weather-left\" of " + std::to_string(frames) + " different frames, " +
                           std::to_string(frames * 100) + " ms"),
                  std::string::npos)
            << out;
    }
}

// Both layouts are tried with and without space between the frames, since padding and extrusion
// move the rectangles. The case with names of its own leaves out Phaser, which looks frames up by
// number.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SheetInEngines,
    ::testing::Values(EngineCase{"hash", {}, true}, EngineCase{"array", {"--sheet-data", "array"}, true},
                      EngineCase{"hash_titled_names", {"--frame-name", "{title}_{frame}.{extension}"}, false},
                      EngineCase{"hash_padded_and_extruded", {"--sheet-padding", "2", "--sheet-extrude"}, true},
                      EngineCase{"array_padded", {"--sheet-data", "array", "--sheet-padding", "1"}, true}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
