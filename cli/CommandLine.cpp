/*
 * Turns the program's arguments into one checked CommandLine, or throws the help text, the version
 * or a usage fault for the caller to print. The small functions at the top build the help text
 * from the same tables and limits that the checks use, so that text and checks change together.
 * CLI11 does the parsing: each option writes into a variable or straight into the request, and
 * validators refuse a bad value during the parse. Whatever depends on two options, or needs a word
 * turned into an enumerator, waits until the parse has succeeded. No picture is opened here, so a
 * rule that needs its pixels is left to the rendering.
 */
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include "outputs/FrameNames.h"
#include "particles/Limits.h"
#include "platform/HexText.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string_view>
#include <thread>

namespace {

// The most runs --run may ask for; each earlier run takes a few milliseconds.
constexpr int MaxRunNumber = 100000;
// Bounds both an explicit --jobs and the default taken from the processor count.
constexpr int MaxJobs = 256;

// The number in the name of frame `frame` of a series.
std::string NumberOf(OutputKind kind, int frame, FrameOrder order)
{
    // With an empty base the name starts with the underscore, as in "_00A.bmp"; skipping that one
    // character and taking three leaves "00A". The help thus shows the numbers that the real
    // naming function gives.
    return SeriesFileName(kind, "", frame, order).substr(1, 3);
}

std::string Description()
{
    // The limits are put in from the constants, so a change of a limit reaches the help by itself.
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
    // The sample numbers below are computed, not typed in. Frames 9 and 10 stand side by side
    // because that is where the two series part: 009, 00A in hexadecimal, 009, 010 in decimal.
    const auto up = [](OutputKind kind, int frame) { return NumberOf(kind, frame, FrameOrder::Ascending); };
    const auto down = [](OutputKind kind, int frame) { return NumberOf(kind, frame, FrameOrder::Descending); };
    const OutputKind bmp = OutputKind::Bmp;
    const OutputKind png = OutputKind::Png;
    // Frames count from 0, so the last of MaxSteps frames has the number MaxSteps - 1.
    const int last = MaxSteps - 1;
    return "\nexamples:\n"
           "  ponyaran-render face.bmp\n"
           "      face_000.bmp, face_001.bmp ... beside the picture, as the window writes them\n"
           "  ponyaran-render -e burst -p 2 -f png,gif --scale 4 face.png\n"
           "      the burst effect as PNG frames and a GIF, each pixel a 4 x 4 block\n"
           "  ponyaran-render -f sheet --sheet-padding 1 face.png\n"
           "      face_sheet.png and face_sheet.json for a game engine\n"
           "  ponyaran-render -f gif -o anims/ *.png\n"
           "      anims/NAME.gif for every PNG picture of the folder, several at once\n"
           "\nframe names: BASE, \"_\", three digits, the extension. The BMP series counts\n"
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
           "exit status: 0 frames written; 1 a picture cannot be read, a frame cannot be\n"
           "written or standard output cannot be written; 2 usage error; 3 a picture\n"
           "may not run. With several pictures, the status of the first one in the\n"
           "given order that failed.\n";
}

// "4 writes every drawn step, 3 every second, 2 every third, 1 every fourth".
std::string RateHelp()
{
    // Indexed by the distance from the highest rate: the highest takes entry 0, the next one entry
    // 1, and so on down.
    static constexpr std::array<const char*, 4> everyNth = {"every drawn step", "every second", "every third",
                                                            "every fourth"};
    // Keeps that index inside the array. With rates 1 to 4 the largest index is 3; a wider range
    // stops the build until the array gets more words.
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
    // First pass: the longest word sets the column at which all the help texts start.
    std::size_t width = 0;
    for (const OutputKindRow& row : OutputKinds)
        width = std::max(width, std::string_view(row.word).size());
    std::string text = "what to write, comma-separated:";
    for (const OutputKindRow& row : OutputKinds) {
        text += '\n';
        text += row.word;
        // Pads to one space past the longest word. With a width of 5, a word of 3 letters gets 3
        // spaces and a word of 5 letters gets 1.
        text.append(width + 1 - std::string_view(row.word).size(), ' ');
        for (const char c : std::string_view(row.help)) {
            text += c;
            // A help text may span lines; its continuation lines are indented to the same column.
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
    // The comparison is with the default format's text, so the default never warns, in either
    // layout.
    if (frameName == SheetSettings{}.frameName)
        return {};
    if (layout == SheetLayout::Array)
        return "--frame-name " + frameName + " with --sheet-data array: neither Phaser's Aseprite import nor PixiJS " +
               "finds the sheet's frames by names other than {frame} (0, 1, ...)";
    return "--frame-name " + frameName + ": Phaser's Aseprite import finds the sheet's frames only by the names " +
           "{frame} gives (0, 1, ...); PixiJS finds them by these names in the hash layout";
}

// Our usage line first, then what the program does; each option with the
// name of its value only (its range and default are in its text), and the
// examples and notes of the footer. CLI11 lays out the columns.
class HelpFormat : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App*, std::string) const override
    {
        // The description travels with the usage text, and make_description returns nothing,
        // because CLI11 prints a description ahead of the usage line.
        return std::string("usage: ponyaran-render [options] PICTURE...\n\n") + Description();
    }
    std::string make_description(const CLI::App*) const override { return {}; }
    std::string make_option_opts(const CLI::Option* option) const override
    {
        if (option->get_positional())
            return " ...";
        // A flag takes no value, which CLI11 reports as type size 0, so nothing follows its name.
        return option->get_type_size() == 0 || option->get_type_name().empty() ? std::string()
                                                                               : " " + option->get_type_name();
    }
};

// The help text of an option, with its range and default at its end:
// "... (1-16, default 1)".
std::string Told(std::string text, const std::string& range, const std::string& byDefault)
{
    // Either part may be empty: an empty range with the default "asc" gives "(default asc)", and
    // with both empty the text comes back unchanged.
    std::string tail;
    if (!range.empty())
        tail = range;
    if (!byDefault.empty())
        tail += (tail.empty() ? "default " : ", default ") + byDefault;
    if (tail.empty())
        return text;
    tail = "(" + tail + ")";
    // On the last line when it fits in the help's column, else on a line of its own.
    const std::size_t lastLine = text.size() - (text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    // The help's column holds 55 characters: a last line of 38 takes a tail of up to 16 after the
    // space. A text that already ends in ")" gets its tail on a new line, so that two brackets
    // never stand side by side. The text must not be empty here, since its last character is read.
    return text + (lastLine + 1 + tail.size() <= 55 && text.back() != ')' ? " " : "\n") + tail;
}

std::string Span(int min, int max)
{
    return std::to_string(min) + "-" + std::to_string(max);
}

// "0 is outside 1-16": the words for a value out of its range; CLI11 puts
// the option's name before them, as before every fault of a value.
std::string Outside(const std::string& value, int min, int max)
{
    return value + " is outside " + Span(min, max);
}

std::string EffectHelp()
{
    // Joins the names with commas and puts "or" before the last one.
    std::string text = "the effect: ";
    for (std::size_t i = 0; i < EffectSettings.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == EffectSettings.size() ? " or " : ", ") + EffectSettings[i].cliName;
    return text;
}

std::string ParamHelp()
{
    // Lists every effect with its own range, because no single range holds for --param. Each line
    // ends in ")", so Told puts the default on a line of its own.
    std::string text = "the effect's parameter, in its range:";
    for (const EffectSetting& e : EffectSettings)
        text += std::string("\n") + e.cliName + " " + std::to_string(e.paramMin) + "-" + std::to_string(e.paramMax) +
                " (" + e.paramMeaning + ")";
    return text;
}

std::optional<EffectKind> EffectNamed(const std::string& name)
{
    // The place of a row in EffectSettings is the value of its EffectKind. The rows must therefore
    // stay in the order of the enumerators, or a name would select another effect.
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
    // The minus is consumed even when no digit follows, so after an empty result `at` may have
    // moved.
    if (at < text.size() && text[at] == '-') {
        negative = true;
        ++at;
    }
    int value = 0;
    int digits = 0;
    // Nine digits are at most 999999999, which fits a 32-bit int, so the sum cannot overflow. A
    // tenth digit is left unread with `at` pointing to it, and the callers refuse the text because
    // something follows the number.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 9) {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return negative ? -value : value;
}

// A whole number from `min` to `max`.
CLI::Validator Between(int min, int max)
{
    // CLI11 takes an empty string from a validator as acceptance and anything else as the words of
    // the fault. The text itself is not changed.
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            std::size_t at = 0;
            const std::optional<int> value = ParseNumber(text, at);
            // The number must reach the end of the text: "4x" and "1.5" stop at position 1 and are
            // refused as not whole, before the range is looked at. The full range of int stands
            // for "no range known yet", so the message then names none.
            if (!value || at != text.size())
                return "wants a whole number" +
                       (min == std::numeric_limits<int>::min()
                            ? std::string()
                            : " from " + std::to_string(min) + " to " + std::to_string(max)) +
                       ", not '" + text + "'";
            return *value < min || *value > max ? Outside(text, min, max) : std::string();
        },
        "");
}

// The edit distance of two words, a swap of two neighbours counting as one
// edit (optimal string alignment): "sacle" is one from "scale".
std::size_t Distance(const std::string& a, const std::string& b)
{
    // d[i][j] is the distance between the first i letters of a and the first j letters of b. Row 0
    // and column 0 are the plain lengths, as every letter has to be inserted or deleted.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The cheapest of deleting a letter, inserting one, and replacing one, which is free
            // when the two letters agree.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // The last two letters of both beginnings are swapped. For "sacle" and "scale" this
            // holds at i = j = 3: "ac" against "ca" costs d[1][1] + 1 = 1, and the equal "le"
            // after it adds nothing.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// "; did you mean scale?" when `typed` is near one or two of `words` (at most
// two edits, and fewer than half its letters), else empty.
std::string Nearest(const std::string& typed, const std::vector<std::string>& words, const std::string& prefix)
{
    // A distance must stay below this limit. Five letters give min(3, 3) = 3, so two edits pass;
    // three letters give 2, so one edit passes; one or two letters give 1, so only an exact match
    // does.
    const std::size_t limit = std::min<std::size_t>(3, (typed.size() + 1) / 2);
    // Starts at the limit, which no accepted word reaches, so the first accepted word always
    // counts as an improvement and opens the list.
    std::size_t best = limit;
    std::vector<std::string> nearest;
    for (const std::string& word : words) {
        const std::size_t distance = Distance(typed, word);
        if (distance >= limit || distance > best)
            continue;
        // A nearer word discards the ones found so far; a word at the same distance joins them.
        if (distance < best) {
            best = distance;
            nearest.clear();
        }
        // A word listed twice counts once, so it cannot use up both places of the hint.
        if (std::find(nearest.begin(), nearest.end(), word) == nearest.end())
            nearest.push_back(word);
    }
    // Three or more equally near words say little about what was meant, so they give no hint.
    if (nearest.empty() || nearest.size() > 2)
        return {};
    return "; did you mean " + prefix + nearest.front() +
           (nearest.size() == 2 ? " or " + prefix + nearest.back() : "") + "?";
}

// One of `words`, or a message that names them and the nearest.
CLI::Validator OneOf(std::vector<std::string> words)
{
    // The list is moved into the validator, which runs during the parse, long after this function
    // has returned.
    return CLI::Validator(
        [words = std::move(words)](std::string& text) -> std::string {
            if (std::find(words.begin(), words.end(), text) != words.end())
                return {};
            std::string list;
            for (std::size_t i = 0; i < words.size(); ++i)
                list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
            // Two words read "up is not asc or desc"; longer lists read "is not one of".
            return text + (words.size() == 2 ? " is not " : " is not one of ") + list + Nearest(text, words, "");
        },
        "");
}

// "X,Y": two whole numbers and a comma, nothing else.
std::optional<PixelPoint> ParsePoint(const std::string& text)
{
    // "3,4" gives the point 3, 4, while "3, 4" fails at the space. A negative number is accepted
    // as a number; whether the point lies on the picture is checked in RenderPicture.cpp once the
    // size is known.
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

// The GIF alpha rules as --gif-alpha takes them: "dither", ... "matte:RRGGBB".
std::vector<std::string> GifAlphaForms()
{
    // The forms keep the order of GifAlphaRows; GifAlphaHelp uses one index for both lists.
    std::vector<std::string> forms;
    for (const GifAlphaRow& row : GifAlphaRows)
        forms.push_back(std::string(row.word) + row.argument);
    return forms;
}

std::string GifAlphaHelp()
{
    std::string help = "how the GIF, whose pixels are opaque or transparent,\nshows the fading particles:";
    const std::vector<std::string> forms = GifAlphaForms();
    // Pads each form to 14 characters: "dither" gets 8 spaces and "matte:RRGGBB" gets 2. A form of
    // 14 or more still gets one space before its help.
    for (std::size_t i = 0; i < forms.size(); ++i)
        help +=
            "\n" + forms[i] + std::string(forms[i].size() < 14 ? 14 - forms[i].size() : 1, ' ') + GifAlphaRows[i].help;
    return help;
}

// "dither, threshold or matte:RRGGBB".
std::string GifAlphaChoices()
{
    const std::vector<std::string> forms = GifAlphaForms();
    std::string list;
    for (std::size_t i = 0; i < forms.size(); ++i)
        list += (i == 0 ? "" : i + 1 == forms.size() ? " or " : ", ") + forms[i];
    return list;
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv)
{
    // CLI11 stores references to the variables bound below, so they must live until the parse is
    // over. Their values at this point are the defaults, and the help texts read them while the
    // options are being added, before any argument can change them.
    CommandLine line;
    std::string effectName = EffectSettings[0].cliName;
    int param = 1;
    int rate = DefaultSamplingRate;
    std::string order = "asc";
    std::string bg;
    std::vector<std::string> formats;
    std::vector<std::string> formatWords;
    // Collects the words --format accepts and, in the same order, those on by default. At least
    // one output must be on by default, because the help text reads the first entry of `formats`.
    // Words given with -f replace this list.
    for (const OutputKindRow& row : OutputKinds) {
        formatWords.emplace_back(row.word);
        if (DefaultOutputs[row.kind])
            formats.emplace_back(row.word);
    }
    std::string gifAlpha = RowOf(AnimationOptions().gifAlpha).word;
    // A reference into the request: --scale, --delay, --hold-last and --loop write their values
    // there directly.
    AnimationOptions& animation = line.request.animation;
    std::string sheetData = "hash";
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1 and
    // brings 300 processors down to 256.
    line.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(MaxJobs)));

    std::vector<std::string> effectNames;
    effectNames.reserve(EffectSettings.size());
    for (const EffectSetting& e : EffectSettings)
        effectNames.emplace_back(e.cliName);

    CLI::App app{"", Program};
    app.formatter(std::make_shared<HelpFormat>());
    app.footer(Footer());
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag("--version", std::string(Program) + " " PONYARAN_VERSION, "print the version and exit");
    app.add_option("PICTURE", line.pictures, "the pictures to render")->required()->type_name("");
    app.add_option("-e,--effect", effectName, Told(EffectHelp(), "", effectName))
        ->type_name("EFFECT")
        ->check(OneOf(effectNames));
    // Accepts any int for now: the true range belongs to the effect, and -e may come after -p. The
    // range is checked after the parse.
    app.add_option("-p,--param", param, Told(ParamHelp(), "", std::to_string(param)))
        ->type_name("N")
        ->check(Between(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    app.add_option("-r,--rate", rate, Told(RateHelp(), Span(MinSamplingRate, MaxSamplingRate), std::to_string(rate)))
        ->type_name("N")
        ->check(Between(MinSamplingRate, MaxSamplingRate));
    app.add_option("--order", order,
                   Told("frame numbering: asc from " + NumberOf(OutputKind::Bmp, 0, FrameOrder::Ascending) +
                            ", desc from " + NumberOf(OutputKind::Bmp, 0, FrameOrder::Descending) + "\n(BMP) or " +
                            NumberOf(OutputKind::Png, 0, FrameOrder::Descending) + " (PNG)",
                        "", order))
        ->type_name("ORDER")
        ->check(OneOf({"asc", "desc"}));
    // Has no validator; the text is parsed below, where the point is stored as well.
    app.add_option(
           "--bg", bg,
           "take the background colour from pixel X,Y; default the\nbottom-right pixel (a PNG's transparent pixels when\nit has any)")
        ->type_name("X,Y");
    app.add_option("-o,--out", line.request.out,
                   "frame base path; default PICTURE less its extension.\n"
                   "A base ending like a whole-run file asked for names\n"
                   "that file (-o anim.gif -f gif). A folder (ending in /\n"
                   "or existing) takes the files of every picture under\n"
                   "its own name")
        ->type_name("PATH");
    // One value, so that the pictures after it stay pictures.
    app.add_option("-f,--format", formats, Told(FormatHelp(), "", formats.front()))
        ->type_name("KIND,...")
        ->delimiter(',')
        ->allow_extra_args(false)
        ->check(OneOf(formatWords));
    app.add_option(
           "--scale", animation.scale,
           Told(
               "enlarge the PNG frames, GIF, WebP and sheet N times,\neach pixel an N x N block (never the BMP series)",
               Span(AnimationOptions::MinScale, AnimationOptions::MaxScale), std::to_string(animation.scale)))
        ->type_name("N")
        ->check(Between(AnimationOptions::MinScale, AnimationOptions::MaxScale));
    app.add_option("--delay", animation.delayMs,
                   Told("milliseconds per frame in the GIF, WebP and sheet; the\nGIF keeps hundredths of a second, so "
                        "its times are\nrounded to the nearest 10 ms",
                        Span(AnimationOptions::MinDelayMs, AnimationOptions::MaxDelayMs),
                        std::to_string(animation.delayMs)))
        ->type_name("MS")
        ->check(Between(AnimationOptions::MinDelayMs, AnimationOptions::MaxDelayMs));
    app.add_option("--hold-last", animation.holdLastMs,
                   Told("the last frame stays MS longer before the animation\nstarts again",
                        Span(0, AnimationOptions::MaxHoldLastMs), std::to_string(animation.holdLastMs)))
        ->type_name("MS")
        ->check(Between(0, AnimationOptions::MaxHoldLastMs));
    app.add_option("--loop", animation.loop,
                   Told("times the GIF and WebP play; 0 forever", Span(0, AnimationOptions::MaxLoop),
                        std::to_string(animation.loop)))
        ->type_name("N")
        ->check(Between(0, AnimationOptions::MaxLoop));
    // The check calls the same parser that later fills in the options, here with empty options and
    // only to see whether the text is accepted.
    app.add_option("--gif-alpha", gifAlpha, Told(GifAlphaHelp(), "", gifAlpha))
        ->type_name("MODE")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                return ParseGifAlpha(text, {}) ? "" : "wants " + GifAlphaChoices() + ", not '" + text + "'";
            },
            ""));
    app.add_option("--frame-name", line.request.sheet.frameName,
                   Told("the sheet's frame names: {title} the picture's name\nless its extension, {frame} 0, 1, ... "
                        "in decimal,\n{extension} the picture's extension",
                        "", line.request.sheet.frameName))
        ->type_name("FORMAT")
        ->check(CLI::Validator([](std::string& format) { return FrameNameProblem(format); }, "", "frame name"));
    app.add_option("--sheet-data", sheetData,
                   Told("how the sheet's data lists the frames: hash, an\nobject keyed by name, or array, a list of "
                        "frames\neach with its filename",
                        "", sheetData))
        ->type_name("LAYOUT")
        ->check(OneOf({"hash", "array"}));
    app.add_option("--sheet-padding", line.request.sheet.padding,
                   Told("transparent pixels between the sheet's frames and\naround them", Span(0, MaxSheetPadding),
                        std::to_string(line.request.sheet.padding)))
        ->type_name("N")
        ->check(Between(0, MaxSheetPadding));
    app.add_flag("--sheet-extrude", line.request.sheet.extrude,
                 "repeat each frame's edge pixels once around it on the\nsheet, against bleeding when engines filter");
    app.add_option("--run", line.request.run,
                   Told("write the N-th run after start-up: N-1 runs without\noutput come first, as repeated runs in "
                        "the window\ndraw on one random stream",
                        Span(1, MaxRunNumber), std::to_string(line.request.run)))
        ->type_name("N")
        ->check(Between(1, MaxRunNumber));
    // The default is told in words, so that the help does not differ from machine to machine.
    app.add_option("-j,--jobs", line.jobs,
                   Told("pictures rendered at once", Span(1, MaxJobs), "the number of processors"))
        ->type_name("N")
        ->check(Between(1, MaxJobs));
    app.add_flag("--sync", line.request.sync,
                 "make every written file durable (on the disk, safe from\na power loss) before exiting 0");
    app.add_flag(
        "--clean", line.request.clean,
        "remove the older frames that an earlier, longer run\nof the same base left: BASE_NNN (a frame number in\nthe numbering of its series) with an extension that\nthis run writes, nothing else");
    // Kept so that --json can name it as excluded; giving both flags is then a fault of the parse.
    CLI::Option* quiet = app.add_flag("-q,--quiet", line.quiet, "print nothing but errors");
    app.add_flag(
           "--json", line.json,
           "print one JSON object per picture on one line\ninstead of the summary: picture, size, background,\nparticles, steps, frames, the files written by kind,\nthe older frames; not with --quiet")
        ->excludes(quiet);

    // CLI11 reports help and version by exceptions too, and both derive from ParseError. Their
    // handlers must come first, or --help would end as a usage fault.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        throw HelpOrVersion{app.help()};
    } catch (const CLI::CallForVersion& e) {
        throw HelpOrVersion{std::string(e.what()) + "\n"};
    } catch (const CLI::ParseError& e) {
        // An argument that looks like an option but is none is named first:
        // a mistyped option, or a picture whose name starts with '-'.
        for (const std::string& arg : app.remaining())
            if (arg.size() > 1 && arg[0] == '-') {
                // Only long names are candidates. CLI11 gives them without dashes, which is why
                // the hint puts "--" back in front.
                std::vector<std::string> names;
                for (const CLI::Option* option : app.get_options())
                    for (const std::string& name : option->get_lnames())
                        names.push_back(name);
                // What was typed, less its dashes and any "=value".
                const std::string typed =
                    arg.substr(arg.find_first_not_of('-'), arg.find('=') - arg.find_first_not_of('-'));
                // "--sacle=2" is cut down to "sacle", which is one swap from "scale", so the hint
                // names --scale. A single letter is near too many things to be worth a guess.
                const std::string hint = typed.size() > 1 ? Nearest(typed, names, "--") : std::string();
                if (!hint.empty())
                    throw UsageProblem(arg + " is not an option" + hint);
                throw UsageProblem(
                    arg + " is not an option; for a picture whose name starts with '-', write -- before it or ./" +
                    arg);
            }
        // With no stray option among the arguments, CLI11's own words describe the fault, such as
        // a refused value or no picture given.
        throw UsageProblem(e.what());
    }

    RunSettings& settings = line.request.settings;
    // The name is either the first row's or one that OneOf let through from the same table, so
    // EffectNamed finds it and the dereference holds.
    settings.effect = *EffectNamed(effectName);
    const EffectSetting& effect = SettingOf(settings.effect);
    // Runs whether or not -p was given, so the default parameter is held to the chosen effect's
    // range as well.
    if (!ParamInRange(settings.effect, param))
        throw UsageProblem("--param: " + Outside(std::to_string(param), effect.paramMin, effect.paramMax) +
                           ", the range of " + effect.cliName);
    settings.param = param;
    settings.samplingPosition = rate;
    settings.order = order == "asc" ? FrameOrder::Ascending : FrameOrder::Descending;

    OutputSet& outputs = line.request.outputs;
    // Sets every kind, on or off, so the result is exactly the list asked for; "png,png" counts as
    // png once.
    for (const OutputKindRow& row : OutputKinds)
        outputs[row.kind] = std::find(formats.begin(), formats.end(), row.word) != formats.end();
    // The validator has accepted this text already, so there is a value. The options parsed so far
    // are passed in because the result replaces the whole of `animation`, scale and delay
    // included.
    animation = *ParseGifAlpha(gifAlpha, animation);

    line.request.sheet.layout = sheetData == "array" ? SheetLayout::Array : SheetLayout::Hash;
    // The frame names matter only on a sheet, so other outputs raise no warning. The layout has to
    // be set before this, since the words of the warning depend on it.
    if (outputs[OutputKind::Sheet])
        if (std::string warning = FrameNameWarning(line.request.sheet.frameName, line.request.sheet.layout);
            !warning.empty())
            line.warnings.push_back(std::move(warning));

    // Without --bg the point stays unset, and the rendering keeps the background found when the
    // picture was loaded.
    if (!bg.empty()) {
        line.request.bgPixel = ParsePoint(bg);
        if (!line.request.bgPixel)
            throw UsageProblem("--bg: wants X,Y (two whole numbers), not '" + bg + "'");
    }
    // One base path would give the files of every picture the same names. A folder gives each
    // picture its own base, and a single picture may use either.
    if (line.pictures.size() > 1 && !line.request.out.empty() && !OutIsFolder(line.request.out))
        throw UsageProblem("--out " + line.request.out +
                           " is a base path; with several pictures it must name a folder (end it in /)");
    return line;
}
