#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include "outputs/FrameNames.h"
#include "particles/Limits.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <thread>

namespace {

// The most runs --run may ask for; each earlier run takes a few milliseconds.
constexpr int MaxRunNumber = 100000;
constexpr int MaxJobs = 256;

// The number in the name of frame `frame` of a series.
std::string NumberOf(OutputKind kind, int frame, FrameOrder order)
{
    return SeriesFileName(kind, "", frame, order).substr(1, 3);
}

std::string Description()
{
    const std::string side = std::to_string(MaxImageSide);
    return "Turns every pixel of each PICTURE (a BMP or PNG picture) that differs from\n"
           "the background colour into a particle, runs the effect and writes the frames\n"
           "as BASE_000.bmp, BASE_001.bmp, ... exactly as the ponyaran window writes them\n"
           "in its first run after start-up. A picture may run when it is at most " +
           side + "x" + side +
           "\n"
           "pixels with 1 to " +
           std::to_string(MaxForegroundPixels) +
           " foreground pixels. The fully transparent pixels of a PNG\n"
           "picture are its background. Several pictures are rendered at once, each as a\n"
           "fresh start of the program would render it.\n";
}

std::string Footer()
{
    const auto up = [](OutputKind kind, int frame) { return NumberOf(kind, frame, FrameOrder::Ascending); };
    const auto down = [](OutputKind kind, int frame) { return NumberOf(kind, frame, FrameOrder::Descending); };
    const OutputKind bmp = OutputKind::Bmp;
    const OutputKind png = OutputKind::Png;
    const int last = MaxSteps - 1;
    return "\nframe names: BASE, \"_\", three digits, the extension. The BMP series counts\n"
           "in upper-case hexadecimal, exactly as the window numbers it: " +
           up(bmp, 0) + " ... " + up(bmp, 9) + ", " + up(bmp, 10) + "\n... " + up(bmp, 15) + ", " + up(bmp, 16) +
           " ... counting up, or " + down(bmp, 0) + ", " + down(bmp, 1) + " ... " + down(bmp, last) +
           " counting down (--order\ndesc). The PNG series counts in decimal, so that %03d patterns read every\n"
           "frame: " +
           up(png, 0) + " ... " + up(png, 9) + ", " + up(png, 10) + " ... " + up(png, last) + " counting up, or " +
           down(png, 0) + " ... " + down(png, last) +
           " counting down.\n"
           "A run names what an earlier, longer run of the same base left behind, and\n"
           "--clean removes exactly those frames.\n"
           "\n"
           "sheet data: Phaser's Aseprite import finds the frames by the default names\n"
           "{frame} (0, 1, ...) in either layout; PixiJS keys the frames of an array by\n"
           "their place, so other names need the hash layout there.\n"
           "\n"
           "exit status: 0 frames written; 1 a picture cannot be read or a frame cannot\n"
           "be written; 2 usage error; 3 a picture may not run. With several pictures,\n"
           "the status of the first one in the given order that failed.\n";
}

// "4 writes every drawn step, 3 every second, 2 every third, 1 every fourth".
std::string RateHelp()
{
    static constexpr std::array<const char*, 4> everyNth = {"every drawn step", "every second", "every third",
                                                            "every fourth"};
    static_assert(MaxSamplingRate - MinSamplingRate < static_cast<int>(everyNth.size()));
    std::string text = "sampling slider position: ";
    for (int rate = MaxSamplingRate; rate >= MinSamplingRate; --rate)
        text += std::string(rate == MaxSamplingRate       ? ""
                            : rate == MaxSamplingRate - 1 ? ",\n"
                                                          : ", ") +
                std::to_string(rate) + (rate == MaxSamplingRate ? " writes " : " ") +
                everyNth[static_cast<std::size_t>(MaxSamplingRate - rate)];
    return text;
}

// "what to write, comma-separated:" and a line for each output kind.
std::string FormatHelp()
{
    std::size_t width = 0;
    for (const OutputKindRow& row : OutputKinds)
        width = std::max(width, std::string_view(row.word).size());
    std::string text = "what to write, comma-separated:";
    for (const OutputKindRow& row : OutputKinds) {
        text += '\n';
        text += row.word;
        text.append(width + 1 - std::string_view(row.word).size(), ' ');
        for (const char c : std::string_view(row.help)) {
            text += c;
            if (c == '\n')
                text.append(width + 1, ' ');
        }
    }
    return text;
}

// Why the engines' Aseprite import cannot find the sheet's frames by the
// names `frameName` gives, or empty when they can.
std::string FrameNameWarning(const std::string& frameName, SheetLayout layout)
{
    if (frameName == SheetSettings{}.frameName)
        return {};
    if (layout == SheetLayout::Array)
        return "--frame-name " + frameName + " with --sheet-data array: neither Phaser's Aseprite import nor PixiJS " +
               "finds the sheet's frames by names other than {frame} (0, 1, ...)";
    return "--frame-name " + frameName + ": Phaser's Aseprite import finds the sheet's frames only by the names " +
           "{frame} gives (0, 1, ...); PixiJS finds them by these names in the hash layout";
}

// Our usage line first, then what the program does; the rest is CLI11's.
class HelpFormat : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App*, std::string) const override
    {
        return std::string("usage: ponyaran-render [options] PICTURE...\n\n") + Description();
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

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv)
{
    CommandLine line;
    std::string effectName = EffectSettings[0].cliName;
    int param = 1;
    int rate = DefaultSamplingRate;
    std::string order = "asc";
    std::string bg;
    std::vector<std::string> formats;
    std::vector<std::string> formatWords;
    for (const OutputKindRow& row : OutputKinds) {
        formatWords.emplace_back(row.word);
        if (DefaultOutputs[row.kind])
            formats.emplace_back(row.word);
    }
    std::string gifAlpha = "dither";
    AnimationOptions& animation = line.request.animation;
    std::string sheetData = "hash";
    line.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(MaxJobs)));

    std::vector<std::string> effectNames;
    for (const EffectSetting& e : EffectSettings)
        effectNames.emplace_back(e.cliName);

    CLI::App app{"", Program};
    app.formatter(std::make_shared<HelpFormat>());
    app.footer(Footer());
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag("--version", std::string(Program) + " " PONYARAN_VERSION, "print the version and exit");
    app.add_option("PICTURE", line.pictures, "the pictures to render")->required();
    app.add_option("-e,--effect", effectName, EffectHelp())->check(CLI::IsMember(effectNames))->capture_default_str();
    app.add_option("-p,--param", param, ParamHelp())->capture_default_str();
    app.add_option("-r,--rate", rate, RateHelp())
        ->check(CLI::Range(MinSamplingRate, MaxSamplingRate))
        ->capture_default_str();
    app.add_option("--order", order,
                   "frame numbering: asc from " + NumberOf(OutputKind::Bmp, 0, FrameOrder::Ascending) + ", desc from " +
                       NumberOf(OutputKind::Bmp, 0, FrameOrder::Descending) + "\n(BMP) or " +
                       NumberOf(OutputKind::Png, 0, FrameOrder::Descending) + " (PNG)")
        ->check(CLI::IsMember({"asc", "desc"}))
        ->capture_default_str();
    app.add_option(
           "--bg", bg,
           "take the background colour from pixel X,Y; default the\nbottom-right pixel (a PNG's transparent pixels when\nit has any)")
        ->type_name("X,Y");
    app.add_option(
        "-o,--out", line.request.out,
        "frame base path; default PICTURE less its last four\ncharacters. A folder (ending in / or existing) takes\nthe frames of every picture under its own name");
    // One value, so that the pictures after it stay pictures.
    app.add_option("-f,--format", formats, FormatHelp())
        ->delimiter(',')
        ->allow_extra_args(false)
        ->check(CLI::IsMember(formatWords))
        ->capture_default_str();
    app.add_option(
           "--scale", animation.scale,
           "enlarge the PNG frames, GIF, WebP and sheet N times,\neach pixel an N x N block (never the BMP series)")
        ->type_name("N")
        ->check(CLI::Range(AnimationOptions::MinScale, AnimationOptions::MaxScale))
        ->capture_default_str();
    app.add_option(
           "--delay", animation.delayMs,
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
    app.add_option(
           "--frame-name", line.request.sheet.frameName,
           "the sheet's frame names: {title} the picture's name\nless its extension, {frame} 0, 1, ... in decimal,\n{extension} the picture's extension")
        ->type_name("FORMAT")
        ->check(CLI::Validator([](std::string& format) { return FrameNameProblem(format); }, "", "frame name"))
        ->capture_default_str();
    app.add_option(
           "--sheet-data", sheetData,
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
    app.add_option(
           "--run", line.request.run,
           "write the N-th run after start-up: N-1 runs without\noutput come first, as repeated runs in the window\ndraw on one random stream")
        ->check(CLI::Range(1, MaxRunNumber))
        ->capture_default_str();
    app.add_option("-j,--jobs", line.jobs, "pictures rendered at once; default the number of processors")
        ->check(CLI::Range(1, MaxJobs));
    app.add_flag("--sync", line.request.sync,
                 "make every written file durable (on the disk, safe from\na power loss) before exiting 0");
    app.add_flag(
        "--clean", line.request.clean,
        "remove the older frames that an earlier, longer run\nof the same base left: BASE_NNN (a frame number in\neither numbering) with an extension that this run\nwrites, nothing else");
    CLI::Option* quiet = app.add_flag("-q,--quiet", line.quiet, "print nothing but errors");
    app.add_flag(
           "--json", line.json,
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
                throw UsageProblem(
                    arg + " is not an option; for a picture whose name starts with '-', write -- before it or ./" +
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
    for (const OutputKindRow& row : OutputKinds)
        outputs[row.kind] = std::find(formats.begin(), formats.end(), row.word) != formats.end();
    animation = *ParseGifAlpha(gifAlpha, animation);

    line.request.sheet.layout = sheetData == "array" ? SheetLayout::Array : SheetLayout::Hash;
    if (outputs[OutputKind::Sheet])
        if (std::string warning = FrameNameWarning(line.request.sheet.frameName, line.request.sheet.layout);
            !warning.empty())
            line.warnings.push_back(std::move(warning));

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
