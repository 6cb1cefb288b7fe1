/*
 * Builds the names of a run's files from a base path, and reads such names back into the base. The
 * base comes from the picture's own name or from --out; a frame series adds "_", three digits and
 * an extension to it, a whole-run file just a suffix from OutputKinds. NumberText spells the
 * digits for the writers, and the readers BasesNaming and IsSeriesFileName check against that same
 * spelling, so a change to it reaches both directions. Apart from OutIsFolder, which asks the file
 * system, the work is on strings alone.
 */
#include "outputs/FrameNames.h"

#include "particles/Limits.h"
#include "platform/HexText.h"
#include "platform/PathParts.h"

#include <sys/stat.h>

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// Pads on the left and never cuts: 7 in three digits is "007", 1234 stays "1234". The size test
// comes before the subtraction because the unsigned difference would otherwise wrap round.
std::string DecimalDigits(int number, std::size_t digits)
{
    const std::string text = std::to_string(number);
    return std::string(text.size() < digits ? digits - text.size() : 0, '0') + text;
}

// The frame name of `number` in the numbering of `kind`: three hexadecimal
// digits in the BMP series, which the window has always written, three
// decimal ones in every newer series.
std::string NumberText(OutputKind kind, int number)
{
    // Number 10 reads "00A" in the BMP series and "010" in the others.
    return kind == OutputKind::Bmp ? HexText(static_cast<std::uint32_t>(number), 3) : DecimalDigits(number, 3);
}

// The number whose frame name in the numbering of `kind` has the digits
// `digits`; nothing when NumberText never writes them (a lower-case letter,
// a sign, a digit of the other numbering).
std::optional<int> NumberOf(OutputKind kind, std::string_view digits)
{
    std::optional<std::uint32_t> value;
    if (kind == OutputKind::Bmp) {
        value = HexValue(digits);
    } else {
        std::uint32_t decimal = 0;
        const char* end = digits.data() + digits.size();
        const auto [stop, error] = std::from_chars(digits.data(), end, decimal);
        // Parsing stops at the first character that is no digit, so "12x" is refused by `stop ==
        // end`; empty text is an error already.
        if (error == std::errc() && stop == end)
            value = decimal;
    }
    // The value is written again and compared with the input, so one spelling per number passes:
    // "00a" is refused because 10 is written "00A". The range test runs first and keeps the cast
    // to int in bounds.
    if (!value || *value > static_cast<std::uint32_t>(MaxSteps) || NumberText(kind, static_cast<int>(*value)) != digits)
        return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace

std::string FrameBasePathOf(const std::string& picture)
{
    // The names the window has always loaded lose their last four
    // characters, as they always have (".bmp" of "dir/.bmp" too).
    const auto endsWith = [&](std::string_view ending) {
        if (picture.size() < ending.size())
            return false;
        for (std::size_t i = 0; i < ending.size(); ++i) {
            const char c = picture[picture.size() - ending.size() + i];
            // Folds A to Z only, independent of the locale, and just on the picture's side, so
            // `ending` has to be given in lower case.
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != ending[i])
                return false;
        }
        return true;
    };
    if (endsWith(".bmp") || endsWith(".png") || endsWith(".dib"))
        return picture.substr(0, picture.size() - 4);
    // Any other name loses the extension it has: from its last dot, unless
    // that dot starts the file's name (a hidden file).
    const std::size_t name = picture.size() - FileNameOf(picture).size();
    const auto dot = picture.find_last_of('.');
    // `name` is the index where the file name starts, so a dot in a folder's name cuts nothing: in
    // "a.d/face" the last dot is at 1 and the name starts at 4.
    return dot == std::string::npos || dot <= name ? picture : picture.substr(0, dot);
}

std::string PictureTitle(const std::string& picture)
{
    const std::string name = FileNameOf(picture);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string PictureExtension(const std::string& picture)
{
    const std::string name = FileNameOf(picture);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

std::string FileExtensionOf(const std::string& path)
{
    const std::string name = FileNameOf(path);
    const auto dot = name.find_last_of('.');
    // Unlike in PictureExtension, a leading dot counts here and the dot is kept: ".bmp" gives
    // ".bmp".
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool OutIsFolder(const std::string& out)
{
    if (out.empty())
        return false;
    // A final '/' settles it without a look at the disk, so the folder need not exist yet.
    if (out.back() == '/')
        return true;
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as one. A path that can't be read
    // counts as no folder, and FrameBaseFor then takes it as a base.
    return ::stat(out.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FrameBaseFor(const std::string& picture, const std::string& out, const OutputSet& set)
{
    if (out.empty())
        return FrameBasePathOf(picture);
    // The picture's own folder is dropped first: "art/face.bmp" with the folder "out" gives
    // "out/face".
    if (OutIsFolder(out))
        return out + (out.back() == '/' ? "" : "/") + FrameBasePathOf(FileNameOf(picture));
    // "anim.gif" with a GIF asked for names the GIF: the base is "anim".
    for (const OutputKindRow& row : OutputKinds)
        if (!row.series && set[row.kind])
            for (const char* suffix : row.suffixes) {
                const std::string_view ending = suffix == nullptr ? std::string_view() : suffix;
                // Something of the file name must remain before the ending, so ".gif" and
                // "out/.gif" stay whole as bases. The comparison is case-sensitive.
                if (!ending.empty() && out.size() > ending.size() &&
                    out.compare(out.size() - ending.size(), ending.size(), ending) == 0 &&
                    out[out.size() - ending.size() - 1] != '/')
                    return out.substr(0, out.size() - ending.size());
            }
    return out;
}

FrameBaseParts SplitFrameBase(const std::string& basePath)
{
    std::string stem = FileNameOf(basePath);
    // The braces are evaluated from left to right, so `stem.size()` is read before the move
    // empties `stem`; swapping the two members would break that.
    return {basePath.substr(0, basePath.size() - stem.size()), std::move(stem)};
}

std::string NameUnderBase(const std::string& name, const std::string& from, const std::string& base)
{
    // Only the length of `from` is used, so `name` has to begin with it.
    return base + name.substr(from.size());
}

int FrameFileNumber(int frame, FrameOrder order)
{
    // Counting down, frame 0 gets MaxSteps and the last possible frame gets 1. So 0 occurs only in
    // ascending runs and MaxSteps only in descending ones.
    return order == FrameOrder::Ascending ? frame : MaxSteps - frame;
}

std::string SeriesFileName(OutputKind kind, const std::string& basePath, int frame, FrameOrder order)
{
    return basePath + "_" + NumberText(kind, FrameFileNumber(frame, order)) + RowOf(kind).suffixes[0];
}

std::string FrameFileName(const std::string& basePath, int frame, FrameOrder order)
{
    return SeriesFileName(OutputKind::Bmp, basePath, frame, order);
}

std::string PngFrameFileName(const std::string& basePath, int frame, FrameOrder order)
{
    return SeriesFileName(OutputKind::Png, basePath, frame, order);
}

std::vector<std::string> WholeRunFileNames(OutputKind kind, const std::string& basePath)
{
    std::vector<std::string> names;
    for (const char* suffix : RowOf(kind).suffixes)
        if (suffix != nullptr)
            names.push_back(basePath + suffix);
    return names;
}

std::string SeriesZipName(OutputKind kind, const std::string& basePath)
{
    return basePath + "_" + RowOf(kind).word + ".zip";
}

std::string RunZipName(const std::string& basePath)
{
    return basePath + ".zip";
}

std::vector<std::string> NamesARunMayWrite(const std::string& basePath, const OutputSet& set, FrameOrder order)
{
    std::vector<std::string> names;
    for (const OutputKindRow& row : OutputKinds) {
        if (!set[row.kind])
            continue;
        if (!row.series) {
            for (std::string& name : WholeRunFileNames(row.kind, basePath))
                names.push_back(std::move(name));
            continue;
        }
        // How many frames a run will have isn't known here, so the series is listed at its full
        // length.
        for (int frame = 0; frame < MaxSteps; ++frame)
            names.push_back(SeriesFileName(row.kind, basePath, frame, order));
    }
    return names;
}

std::vector<std::string> BasesNaming(const std::string& name, const OutputSet& set, FrameOrder order)
{
    const auto endsWith = [&](const std::string& ending) {
        return name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
    };
    std::vector<std::string> bases;
    for (const OutputKindRow& row : OutputKinds) {
        if (!set[row.kind])
            continue;
        if (!row.series) {
            for (const char* suffix : row.suffixes)
                if (suffix != nullptr && endsWith(suffix))
                    bases.push_back(name.substr(0, name.size() - std::string_view(suffix).size()));
            continue;
        }
        // BASE, "_", three digits, the extension: the digits read in either
        // numbering, then the name made again from them must be `name`.
        const std::size_t tail = std::string_view(row.suffixes[0]).size() + 4;
        // `tail` is the extension plus four characters. For "face_009.png" it is 8 of 12, so the
        // "_" is expected at index 4 and the base is "face". The size test has to precede the
        // index.
        if (!endsWith(row.suffixes[0]) || name.size() < tail || name[name.size() - tail] != '_')
            continue;
        const std::string base = name.substr(0, name.size() - tail);
        const std::optional<int> number = NumberOf(row.kind, std::string_view(name).substr(base.size() + 1, 3));
        if (!number)
            continue;
        // Undoes FrameFileNumber. A number that this order never gives falls outside the range
        // below: 0 counting down would be frame MaxSteps, as would MaxSteps counting up.
        const int frame = order == FrameOrder::Ascending ? *number : MaxSteps - *number;
        if (frame >= 0 && frame < MaxSteps && SeriesFileName(row.kind, base, frame, order) == name)
            bases.push_back(base);
    }
    return bases;
}

bool IsSeriesFileName(const std::string& name, const std::string& stem, OutputKind kind)
{
    const std::string_view suffix = RowOf(kind).suffixes[0];
    const std::size_t digits = stem.size() + 1;
    // The exact length is tested first, so the later positions all exist: "face_00A.bmp" has its
    // digits at 5 and is 5 + 3 + 4 long.
    if (name.size() != digits + 3 + suffix.size() || name.compare(0, stem.size(), stem) != 0 ||
        name[stem.size()] != '_' || name.compare(digits + 3, suffix.size(), suffix) != 0)
        return false;
    // The number in the series' own numbering (upper-case hexadecimal in
    // the BMP series, decimal in the others), from 0 to 256.
    return NumberOf(kind, std::string_view(name).substr(digits, 3)).has_value();
}

std::vector<std::string> SeriesFileNamesOfAnyRun(const std::string& stem, OutputKind kind)
{
    std::vector<std::string> names;
    // Both ends are included, one name more than a run has frames, since either order may have
    // written them.
    for (int number = 0; number <= MaxSteps; ++number)
        names.push_back(stem + "_" + NumberText(kind, number) + RowOf(kind).suffixes[0]);
    return names;
}
