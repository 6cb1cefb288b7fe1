#include "outputs/FrameNames.h"

#include "particles/Limits.h"
#include "platform/HexText.h"
#include "platform/PathParts.h"

#include <sys/stat.h>

#include <string_view>

namespace {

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
    return kind == OutputKind::Bmp ? HexText(static_cast<std::uint32_t>(number), 3) : DecimalDigits(number, 3);
}

// A frame number of either numbering: three hexadecimal digits up to 100
// (256), or three decimal ones up to 256.
bool RunCanNumber(std::string_view digits)
{
    int hex = 0;
    int decimal = 0;
    bool isDecimal = true;
    for (const char c : digits) {
        const bool isDigit = c >= '0' && c <= '9';
        isDecimal = isDecimal && isDigit;
        hex = hex * 16 + (isDigit ? c - '0' : c - 'A' + 10);
        decimal = decimal * 10 + (isDigit ? c - '0' : 0);
    }
    return hex <= MaxSteps || (isDecimal && decimal <= MaxSteps);
}

}  // namespace

std::string FrameBasePathOf(const std::string& picture)
{
    // Walk back over four characters; continuation bytes (10xxxxxx) belong to
    // the character that starts before them.
    std::size_t end = picture.size();
    for (int dropped = 0; dropped < 4 && end > 0; ++dropped) {
        --end;
        while (end > 0 && (static_cast<unsigned char>(picture[end]) & 0xC0) == 0x80)
            --end;
    }
    return picture.substr(0, end);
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

bool OutIsFolder(const std::string& out)
{
    if (out.empty())
        return false;
    if (out.back() == '/')
        return true;
    struct stat info {};
    return ::stat(out.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FrameBaseFor(const std::string& picture, const std::string& out)
{
    if (out.empty())
        return FrameBasePathOf(picture);
    if (OutIsFolder(out))
        return out + (out.back() == '/' ? "" : "/") + FrameBasePathOf(FileNameOf(picture));
    return out;
}

int FrameFileNumber(int frame, FrameOrder order)
{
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
        if (!endsWith(row.suffixes[0]) || name.size() < tail || name[name.size() - tail] != '_')
            continue;
        const std::string base = name.substr(0, name.size() - tail);
        const std::string digits = name.substr(base.size() + 1, 3);
        int number = 0;
        for (const char c : digits) {
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                break;
            number = number * (row.kind == OutputKind::Bmp ? 16 : 10) + digit;
        }
        const int frame = order == FrameOrder::Ascending ? number : MaxSteps - number;
        if (frame >= 0 && frame < MaxSteps && SeriesFileName(row.kind, base, frame, order) == name)
            bases.push_back(base);
    }
    return bases;
}

bool IsFrameFileName(const std::string& name, const std::string& stem, std::string& extension)
{
    const std::size_t digits = stem.size() + 1;
    if (name.size() < digits + 5 || name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '_' ||
        name[digits + 3] != '.')
        return false;
    for (std::size_t i = digits; i < digits + 3; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'A' && name[i] <= 'F')))
            return false;
    if (!RunCanNumber(std::string_view(name).substr(digits, 3)))
        return false;
    extension = name.substr(digits + 3);
    return true;
}

std::vector<std::string> FrameFileNamesOfAnyRun(const std::string& stem, const std::string& extension)
{
    std::vector<std::string> names;
    for (int number = 0; number <= MaxSteps; ++number) {
        names.push_back(stem + "_" + NumberText(OutputKind::Bmp, number) + extension);
        names.push_back(stem + "_" + NumberText(OutputKind::Png, number) + extension);
    }
    return names;
}
