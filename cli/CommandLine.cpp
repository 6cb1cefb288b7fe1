#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <thread>

namespace {

// The most runs --run may ask for; each earlier run takes a few milliseconds.
constexpr int MaxRunNumber = 100000;
constexpr int MaxJobs = 256;

constexpr const char* Description = R"(Turns every pixel of each PICTURE (a BMP or PNG picture) that differs from
the background colour into a particle, runs the effect and writes the frames
as BASE_000.bmp, BASE_001.bmp, ... exactly as the ponyaran window writes them
in its first run after start-up. A picture may run when it is at most 192x192
pixels with 1 to 4096 foreground pixels. The fully transparent pixels of a PNG
picture are its background. Several pictures are rendered at once, each as a
fresh start of the program would render it.
)";

constexpr const char* Footer = R"(
frame names: BASE, "_", three digits, the extension. The BMP series counts
in upper-case hexadecimal, exactly as the window numbers it: 000 ... 009, 00A
... 00F, 010 ... counting up, or 100, 0FF ... 001 counting down (--order
desc). The PNG series counts in decimal, so that %03d patterns read every
frame: 000 ... 009, 010 ... 255 counting up, or 256 ... 001 counting down.
A run names what an earlier, longer run of the same base left behind, and
--clean removes exactly those frames.

sheet data: Phaser's Aseprite import finds the frames by the default names
{frame} (0, 1, ...) in either layout; PixiJS keys the frames of an array by
their place, so other names need the hash layout there.

exit status: 0 frames written; 1 a picture cannot be read or a frame cannot
be written; 2 usage error; 3 a picture may not run. With several pictures,
the status of the first one in the given order that failed.
)";

// Our usage line first, then what the program does; the rest is CLI11's.
class HelpFormat : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App*, std::string) const override
    {
        return std::string("usage: ponyaran-render [options] PICTURE...\n\n") + Description;
    }
    std::string make_description(const CLI::App*) const override { return {}; }
};

std::string EffectHelp()
{
    std::string text = "the effect: ";
    for (std::size_t i = 0; i < EffectSettings.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == EffectSettings.size() ? " or " : ", ") + EffectSettings[i].cliName;
    return text;
}

std::string ParamHelp()
{
    std::string text = "the effect's parameter, in its range:";
    for (const EffectSetting& e : EffectSettings)
        text += std::string("\n") + e.cliName + " " + std::to_string(e.paramMin) + "-" + std::to_string(e.paramMax) +
                " (" + e.paramMeaning + ")";
    return text;
}

std::optional<EffectKind> EffectNamed(const std::string& name)
{
    for (std::size_t i = 0; i < EffectSettings.size(); ++i)
        if (name == EffectSettings[i].cliName)
            return static_cast<EffectKind>(i);
    return std::nullopt;
}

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
std::optional<PixelPoint> ParsePoint(const std::string& text)
{
    std::size_t at = 0;
    const std::optional<int> x = ParseNumber(text, at);
    if (!x || at >= text.size() || text[at] != ',')
        return std::nullopt;
    ++at;
    const std::optional<int> y = ParseNumber(text, at);
    if (!y || at != text.size())
        return std::nullopt;
    return PixelPoint{*x, *y};
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "dither", "threshold" or "matte:RRGGBB" (six hexadecimal digits).
std::optional<AnimationOptions> ParseGifAlpha(const std::string& text, AnimationOptions options)
{
    if (text == "dither" || text == "threshold") {
        options.gifAlpha = text == "dither" ? GifAlpha::Dither : GifAlpha::Threshold;
        return options;
    }
    const std::string prefix = "matte:";
    if (text.size() != prefix.size() + 6 || text.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    std::uint8_t channel[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = HexDigit(text[prefix.size() + 2 * i]);
        const int low = HexDigit(text[prefix.size() + 2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        channel[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    options.gifAlpha = GifAlpha::Matte;
    options.matte = Rgba{channel[0], channel[1], channel[2], 255};
    return options;
}

} // namespace

CommandLine ParseCommandLine(int argc, char** argv)
{
    CommandLine line;
    std::string effectName = EffectSettings[0].cliName;
    int param = 1;
    int rate = 4;
    std::string order = "asc";
    std::string bg;
    std::vector<std::string> formats = {"bmp"};
    std::string gifAlpha = "dither";
    AnimationOptions& animation = line.request.animation;
    std::string sheetData = "hash";
    line.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(MaxJobs)));

    std::vector<std::string> effectNames;
    for (const EffectSetting& e : EffectSettings)
        effectNames.emplace_back(e.cliName);

    CLI::App app{"", Program};
    app.formatter(std::make_shared<HelpFormat>());
    app.footer(Footer);
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag("--version", std::string(Program) + " " PONYARAN_VERSION, "print the version and exit");
    app.add_option("PICTURE", line.pictures, "the pictures to render")->required();
    app.add_option("-e,--effect", effectName, EffectHelp())->check(CLI::IsMember(effectNames))->capture_default_str();
    app.add_option("-p,--param", param, ParamHelp())->capture_default_str();
    app.add_option("-r,--rate", rate,
                   "sampling slider position: 4 writes every drawn step,\n3 every second, 2 every third, 1 every fourth")
        ->check(CLI::Range(1, 4))
        ->capture_default_str();
    app.add_option("--order", order, "frame numbering: asc from 000, desc from 100\n(BMP) or 256 (PNG)")
        ->check(CLI::IsMember({"asc", "desc"}))
        ->capture_default_str();
    app.add_option("--bg", bg, "take the background colour from pixel X,Y; default the\nbottom-right pixel (a PNG's transparent pixels when\nit has any)")
        ->type_name("X,Y");
    app.add_option("-o,--out", line.request.out,
                   "frame base path; default PICTURE less its last four\ncharacters. A folder (ending in / or existing) takes\nthe frames of every picture under its own name");
    app.add_option("-f,--format", formats,
                   "what to write, comma-separated:\n"
                   "bmp   the frame series BASE_000.bmp ...\n"
                   "png   transparent frames BASE_000.png ... in decimal\n"
                   "gif   one animated GIF, BASE.gif\n"
                   "webp  one lossless animated WebP, BASE.webp\n"
                   "sheet a sprite sheet BASE_sheet.png with the\n"
                   "      Aseprite-style data file BASE_sheet.json")
        ->delimiter(',')
        ->check(CLI::IsMember({"bmp", "png", "gif", "webp", "sheet"}))
        ->capture_default_str();
    app.add_option("--scale", animation.scale,
                   "enlarge the PNG frames, GIF, WebP and sheet N times,\neach pixel an N x N block (never the BMP series)")
        ->type_name("N")
        ->check(CLI::Range(AnimationOptions::MinScale, AnimationOptions::MaxScale))
        ->capture_default_str();
    app.add_option("--delay", animation.delayMs,
                   "milliseconds per frame in the GIF, WebP and sheet; the\nGIF keeps hundredths of a second, so its times are\nrounded to the nearest 10 ms")
        ->type_name("MS")
        ->check(CLI::Range(AnimationOptions::MinDelayMs, AnimationOptions::MaxDelayMs))
        ->capture_default_str();
    app.add_option("--hold-last", animation.holdLastMs,
                   "the last frame stays MS longer before the animation\nstarts again")
        ->type_name("MS")
        ->check(CLI::Range(0, AnimationOptions::MaxHoldLastMs))
        ->capture_default_str();
    app.add_option("--loop", animation.loop, "times the GIF and WebP play; 0 forever")
        ->type_name("N")
        ->check(CLI::Range(0, AnimationOptions::MaxLoop))
        ->capture_default_str();
    app.add_option("--gif-alpha", gifAlpha,
                   "how the GIF, whose pixels are opaque or transparent,\n"
                   "shows the fading particles:\n"
                   "dither        an ordered 4x4 dither of the opacity\n"
                   "threshold     opaque from opacity 128 up\n"
                   "matte:RRGGBB  no transparency: over that colour")
        ->type_name("MODE")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                return ParseGifAlpha(text, {}) ? "" : "wants dither, threshold or matte:RRGGBB, not '" + text + "'";
            },
            "dither|threshold|matte:RRGGBB"))
        ->capture_default_str();
    app.add_option("--frame-name", line.request.sheet.frameName,
                   "the sheet's frame names: {title} the picture's name\nless its extension, {frame} 0, 1, ... in decimal,\n{extension} the picture's extension")
        ->type_name("FORMAT")
        ->check(CLI::Validator([](std::string& format) { return FrameNameProblem(format); }, "", "frame name"))
        ->capture_default_str();
    app.add_option("--sheet-data", sheetData,
                   "how the sheet's data lists the frames: hash, an\nobject keyed by name, or array, a list of frames\neach with its filename")
        ->check(CLI::IsMember({"hash", "array"}))
        ->capture_default_str();
    app.add_option("--sheet-padding", line.request.sheet.padding,
                   "transparent pixels between the sheet's frames and\naround them")
        ->type_name("N")
        ->check(CLI::Range(0, MaxSheetPadding))
        ->capture_default_str();
    app.add_flag("--sheet-extrude", line.request.sheet.extrude,
                 "repeat each frame's edge pixels once around it on the\nsheet, against bleeding when engines filter");
    app.add_option("--run", line.request.run,
                   "write the N-th run after start-up: N-1 runs without\noutput come first, as repeated runs in the window\ndraw on one random stream")
        ->check(CLI::Range(1, MaxRunNumber))
        ->capture_default_str();
    app.add_option("-j,--jobs", line.jobs, "pictures rendered at once; default the number of processors")
        ->check(CLI::Range(1, MaxJobs));
    app.add_flag("--sync", line.request.sync,
                 "make every written file durable (on the disk, safe from\na power loss) before exiting 0");
    app.add_flag("--clean", line.request.clean,
                 "remove the older frames that an earlier, longer run\nof the same base left: BASE_NNN (a frame number in\neither numbering) with an extension that this run\nwrites, nothing else");
    CLI::Option* quiet = app.add_flag("-q,--quiet", line.quiet, "print nothing but errors");
    app.add_flag("--json", line.json,
                 "print one JSON object per picture on one line\ninstead of the summary: picture, size, background,\nparticles, steps, frames, the files written by kind,\nthe older frames")
        ->excludes(quiet);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        throw HelpOrVersion{app.help()};
    } catch (const CLI::CallForVersion& e) {
        throw HelpOrVersion{std::string(e.what()) + "\n"};
    } catch (const CLI::ParseError& e) {
        // An argument that looks like an option but is none is named first:
        // it is most likely a picture whose name starts with '-'.
        for (const std::string& arg : app.remaining())
            if (arg.size() > 1 && arg[0] == '-')
                throw UsageProblem(arg + " is not an option; for a picture whose name starts with '-', write -- before it or ./" +
                                   arg);
        throw UsageProblem(e.what());
    }

    RunSettings& settings = line.request.settings;
    settings.effect = *EffectNamed(effectName);
    const EffectSetting& effect = SettingOf(settings.effect);
    if (!ParamInRange(settings.effect, param))
        throw UsageProblem("--param " + std::to_string(param) + " is outside " + std::to_string(effect.paramMin) + "-" +
                           std::to_string(effect.paramMax) + ", the range of " + effect.cliName);
    settings.param = param;
    settings.samplingPosition = rate;
    settings.order = order == "asc" ? FrameOrder::Ascending : FrameOrder::Descending;

    OutputSet& outputs = line.request.outputs;
    outputs = OutputSet{false, false, false, false, false};
    for (const std::string& f : formats) {
        outputs.bmp |= f == "bmp";
        outputs.png |= f == "png";
        outputs.gif |= f == "gif";
        outputs.webp |= f == "webp";
        outputs.sheet |= f == "sheet";
    }
    animation = *ParseGifAlpha(gifAlpha, animation);

    line.request.sheet.layout = sheetData == "array" ? SheetLayout::Array : SheetLayout::Hash;

    if (!bg.empty()) {
        line.request.bgPixel = ParsePoint(bg);
        if (!line.request.bgPixel)
            throw UsageProblem("--bg wants X,Y (two whole numbers), not '" + bg + "'");
    }
    if (line.pictures.size() > 1 && !line.request.out.empty() && !OutIsFolder(line.request.out))
        throw UsageProblem("--out " + line.request.out +
                           " is a base path; with several pictures it must name a folder (end it in /)");
    return line;
}
