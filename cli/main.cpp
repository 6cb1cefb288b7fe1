// ponyaran-render: the headless renderer. Loads a picture, applies the same
// Run rule as the window and writes exactly the frame files that the window
// writes in its first run after start-up, through the same run loop.
#include "image/Analysis.h"
#include "image/ImageState.h"
#include "outputs/FrameOutputs.h"
#include "outputs/PictureFile.h"
#include "platform/AtomicFile.h"
#include "runloop/RunLoop.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr const char* Program = "ponyaran-render";

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;     // the picture cannot be read, a frame cannot be written
constexpr int ExitUsage = 2;       // a bad invocation
constexpr int ExitMayNotRun = 3;   // the picture was read but the Run rule refuses it

constexpr const char* UsageLine = "usage: ponyaran-render PICTURE [options]  (see --help)";

constexpr const char* HelpText = R"(usage: ponyaran-render PICTURE [options]

Turns every pixel of PICTURE (a BMP or PNG picture) that differs from the
background colour into a particle, runs the effect and writes the frames as
BASE_000.bmp, BASE_001.bmp, ... exactly as the ponyaran window writes them in
its first run after start-up. PICTURE may run when it is at most 192x192
pixels with 1 to 4096 foreground pixels. The fully transparent pixels of a PNG
picture are its background.

options:
  -e, --effect NAME    weather-right (default) | weather-left | antlion | burst
  -p, --param N        the effect's parameter, default 1, in the effect's range
                       (weather-right 1-8, weather-left 1-8, antlion 1-16,
                       burst 1-3)
  -r, --rate N         sampling slider position 1-4, default 4 (4 writes every
                       drawn step, 3 every second, 2 every third, 1 every fourth)
      --order asc|desc frame numbering: asc from 000 (default), desc from 100
      --bg X,Y         take the background colour from pixel (X, Y); default
                       the bottom-right pixel
  -o, --out BASE       frame base path; default PICTURE less its last four
                       characters
  -f, --format LIST    what to write, comma-separated, default bmp:
                       bmp   the frame series BASE_000.bmp ...
                       png   transparent frames BASE_000.png ...
                       gif   one looping animated GIF, BASE.gif
                       sheet one sprite sheet BASE_sheet.png with the
                             Aseprite-style data file BASE_sheet.json
      --run N          write the N-th run after start-up, default 1: N-1 runs
                       without output come first, as repeated runs in the
                       window draw on one random stream
      --sync           make every written file durable (on the disk, safe
                       from a power loss) before exiting 0
  -q, --quiet          print nothing but errors
  -h, --help           print this help and exit
      --version        print the version and exit

exit status: 0 frames written; 1 the picture cannot be read or a frame cannot
be written; 2 usage error; 3 the picture may not run.
)";

struct EffectName {
    const char* name;
    EffectKind effect;
};
constexpr EffectName Effects[] = {
    {"weather-right", EffectKind::WeatherRight},
    {"weather-left", EffectKind::WeatherLeft},
    {"antlion", EffectKind::Antlion},
    {"burst", EffectKind::Burst},
};

void Error(const std::string& message) { std::cerr << Program << ": " << message << '\n'; }

int UsageError(const std::string& message)
{
    Error(message);
    std::cerr << UsageLine << '\n';
    return ExitUsage;
}

// "#RRGGBB": the colour value holds blue in its high byte, red in its low.
std::string ColorText(TColor c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", RedOf(c), GreenOf(c), BlueOf(c));
    return text;
}

struct Options {
    std::string picture;
    std::string effectName = "weather-right";
    int param = 1;
    int rate = 4;
    std::string order = "asc";
    std::string bg;
    std::string out;
    std::string format = "bmp";
    int run = 1;
    bool quiet = false;
    bool sync = false;
};

// The most runs --run may ask for; each earlier run takes a few milliseconds.
constexpr int MaxRunNumber = 100000;

struct Point {
    int x;
    int y;
};

// Reads a whole number of at most nine digits, with an optional minus, at
// `at`; leaves `at` past it.
std::optional<int> ParseNumber(const std::string& text, std::size_t& at)
{
    bool negative = false;
    if (at < text.size() && text[at] == '-') {
        negative = true;
        ++at;
    }
    int value = 0;
    int digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 9) {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return negative ? -value : value;
}

// "X,Y": two whole numbers and a comma, nothing else.
std::optional<Point> ParsePoint(const std::string& text)
{
    std::size_t at = 0;
    const std::optional<int> x = ParseNumber(text, at);
    if (!x || at >= text.size() || text[at] != ',')
        return std::nullopt;
    ++at;
    const std::optional<int> y = ParseNumber(text, at);
    if (!y || at != text.size())
        return std::nullopt;
    return Point{*x, *y};
}

int Render(const Options& options)
{
    RunSettings settings;
    const EffectName* chosen = nullptr;
    for (const EffectName& e : Effects)
        if (options.effectName == e.name)
            chosen = &e;
    if (chosen == nullptr)
        return UsageError("unknown effect '" + options.effectName +
                          "': choose weather-right, weather-left, antlion or burst");
    settings.effect = chosen->effect;

    const ParamRange range = EffectParamRange(settings.effect);
    if (options.param < range.min || options.param > range.max)
        return UsageError("--param " + std::to_string(options.param) + " is outside " + std::to_string(range.min) +
                          "-" + std::to_string(range.max) + ", the range of " + chosen->name);
    settings.param = options.param;

    if (options.rate < 1 || options.rate > 4)
        return UsageError("--rate " + std::to_string(options.rate) + " is outside 1-4");
    settings.samplingPosition = options.rate;

    if (options.order == "asc")
        settings.order = FrameOrder::Ascending;
    else if (options.order == "desc")
        settings.order = FrameOrder::Descending;
    else
        return UsageError("--order must be asc or desc, not '" + options.order + "'");

    OutputSet outputSet;
    try {
        outputSet = ParseOutputSet(options.format);
    } catch (const std::invalid_argument& e) {
        return UsageError(std::string("--format: ") + e.what());
    }
    if (options.run < 1 || options.run > MaxRunNumber)
        return UsageError("--run " + std::to_string(options.run) + " is outside 1-" + std::to_string(MaxRunNumber));

    std::optional<Point> bgPixel;
    if (!options.bg.empty()) {
        bgPixel = ParsePoint(options.bg);
        if (!bgPixel)
            return UsageError("--bg wants X,Y (two whole numbers), not '" + options.bg + "'");
    }

    // As the Load command does: two separate reads of the file.
    CreateImageState();
    PictureInfo info;
    try {
        info = LoadPicturePair(*workBitmap, *pristineBitmap, options.picture);
    } catch (const Exception& e) {
        Error(e.what());
        return ExitFailure;
    }
    frameBasePath = options.out.empty() ? FrameBasePathOf(options.picture) : options.out;
    imageWidth = workBitmap->Width();
    imageHeight = workBitmap->Height();

    Point from{imageWidth - 1, imageHeight - 1};
    if (bgPixel) {
        if (bgPixel->x < 0 || bgPixel->y < 0 || bgPixel->x >= imageWidth || bgPixel->y >= imageHeight)
            return UsageError("--bg " + std::to_string(bgPixel->x) + "," + std::to_string(bgPixel->y) +
                              " lies outside the " + std::to_string(imageWidth) + "x" +
                              std::to_string(imageHeight) + " picture");
        from = *bgPixel;
    }
    bgColor = workBitmap->Canvas().Pixels(from.x, from.y);
    if (info.transparentKey && !bgPixel)
        bgColor = *info.transparentKey;

    const std::int32_t count = CountForeground(*workBitmap, imageWidth, imageHeight, bgColor);
    const RunVerdict verdict = JudgeRun(imageWidth, imageHeight, count);
    if (!verdict.runEnabled) {
        std::ostringstream why;
        why << options.picture << ": may not run: ";
        if (verdict.widthTooLarge || verdict.heightTooLarge) {
            why << "it is " << imageWidth << "x" << imageHeight << " pixels, larger than " << MaxImageSide << "x"
                << MaxImageSide;
            if (verdict.countOutOfRange)
                why << ", and ";
        }
        if (verdict.countOutOfRange)
            why << "it has " << count << " foreground pixels against the background " << ColorText(bgColor)
                << ", and a run needs 1 to " << MaxForegroundPixels;
        Error(why.str());
        return ExitMayNotRun;
    }

    // Progress goes to a terminal only, and is wiped before the summary.
    const bool progress = !options.quiet && isatty(STDERR_FILENO) == 1;
    int written = 0;
    RunCallbacks callbacks;
    // No timer here: a frame never waits.
    frameTick = true;
    callbacks.pumpMessages = [] { frameTick = true; };
    callbacks.showFrame = [] {};
    callbacks.writeFrame = [](const std::string&) {};

    RunResult result;
    try {
        // The runs before the one asked for draw on the same random stream and
        // pool cursor, as earlier runs in the window do; they write nothing.
        for (int run = 1; run < options.run; ++run)
            RunAnimation(settings, callbacks);

        FrameOutputs outputs(outputSet, frameBasePath);
        callbacks.writeFrame = [&](const std::string& name) {
            if (progress)
                std::cerr << "\rwriting frame " << written + 1 << ": " << name << "\x1b[K" << std::flush;
            outputs.WriteFrame(name);
            ++written;
        };
        result = RunAnimation(settings, callbacks);
        outputs.Finish();
        if (options.sync)
            MakeDurable(outputs.Written());
    } catch (const Exception& e) {
        if (progress)
            std::cerr << "\r\x1b[K";
        std::string message = e.what();
        if (written > 0)
            message += "; the " + std::to_string(written) + " frame" + (written == 1 ? "" : "s") +
                       " written before stay";
        Error(message);
        return ExitFailure;
    }
    if (progress)
        std::cerr << "\r\x1b[K" << std::flush;

    if (!options.quiet) {
        std::cout << options.picture << ": " << imageWidth << "x" << imageHeight << ", background "
                  << ColorText(bgColor) << ", " << count << " particle" << (count == 1 ? "" : "s") << ", "
                  << result.frames << " frame" << (result.frames == 1 ? "" : "s") << " written";
        if (result.frames > 0) {
            std::vector<std::string> files;
            if (outputSet.bmp)
                files.push_back(result.firstFile + " .. " + result.lastFile);
            if (outputSet.png)
                files.push_back(WithExtension(result.firstFile, ".png") + " .. " +
                                WithExtension(result.lastFile, ".png"));
            if (outputSet.gif)
                files.push_back(frameBasePath + ".gif");
            if (outputSet.sheet)
                files.push_back(frameBasePath + "_sheet.png, " + frameBasePath + "_sheet.json");
            std::cout << ": ";
            for (std::size_t i = 0; i < files.size(); ++i)
                std::cout << (i > 0 ? "; " : "") << files[i];
        }
        std::cout << '\n';
    }
    return ExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    CLI::App app{"ponyaran-render", Program};
    app.set_help_flag("-h,--help");
    app.set_version_flag("--version", std::string(Program) + " " PONYARAN_VERSION);
    app.add_option("PICTURE", options.picture)->required();
    app.add_option("-e,--effect", options.effectName);
    app.add_option("-p,--param", options.param);
    app.add_option("-r,--rate", options.rate);
    app.add_option("--order", options.order);
    app.add_option("--bg", options.bg);
    app.add_option("-o,--out", options.out);
    app.add_option("-f,--format", options.format);
    app.add_option("--run", options.run);
    app.add_flag("-q,--quiet", options.quiet);
    app.add_flag("--sync", options.sync);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << HelpText;
        return ExitOk;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << '\n';
        return ExitOk;
    } catch (const CLI::ParseError& e) {
        return UsageError(e.what());
    }

    try {
        return Render(options);
    } catch (const std::exception& e) {
        Error(e.what());
        return ExitFailure;
    }
}
