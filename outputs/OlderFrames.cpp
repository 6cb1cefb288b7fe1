#include "outputs/OlderFrames.h"

#include "platform/Exception.h"
#include "runloop/RunLoop.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The number of a frame file of base `stem`: "_" and three characters of 0-9
// and A-F after the stem, then the extension (with its dot) returned in
// `extension`. False for any other name.
bool IsFrameName(const std::string& name, const std::string& stem, std::string& extension)
{
    const std::size_t digits = stem.size() + 1;
    if (name.size() < digits + 5 || name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '_' ||
        name[digits + 3] != '.')
        return false;
    for (std::size_t i = digits; i < digits + 3; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'A' && name[i] <= 'F')))
            return false;
    extension = name.substr(digits + 3);
    return true;
}

std::string ThreeDigits(const char* format, int number)
{
    char text[8];
    std::snprintf(text, sizeof text, format, number);
    return text;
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

// Up to this size on disk (some thousand names) a folder is read whole, which
// is cheaper than looking up the candidates' 500 names one by one; a fuller
// one (a batch's shared output folder) is not read at all.
constexpr std::uintmax_t kListedFolderBytes = 64 * 1024;

bool SmallFolder(const fs::path& folder)
{
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           static_cast<std::uintmax_t>(st.st_size) <= kListedFolderBytes;
}

} // namespace

std::vector<std::string> OlderFrames(const std::string& basePath, const std::vector<WrittenFile>& written,
                                     const std::string& picture)
{
    const auto slash = basePath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : basePath.substr(0, slash + 1);
    const std::string stem = basePath.substr(folder.size());

    std::set<std::string> extensions;
    std::set<std::string> writtenNames;
    for (const WrittenFile& file : written) {
        if (file.path.compare(0, folder.size(), folder) != 0)
            continue;
        const std::string name = file.path.substr(folder.size());
        writtenNames.insert(name);
        if (std::string extension; IsFrameName(name, stem, extension))
            extensions.insert(extension);
    }

    std::vector<std::string> older;
    if (extensions.empty())
        return older;
    // A name of a frame file that this run did not write.
    const auto consider = [&](const std::string& name, bool isRegular) {
        std::error_code ignored;
        if (isRegular && !fs::equivalent(folder + name, picture, ignored))
            older.push_back(folder + name);
    };

    const fs::path listed = folder.empty() ? fs::path(".") : fs::path(folder);
    if (SmallFolder(listed)) {
        std::error_code error;
        for (fs::directory_iterator it(listed, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            std::string extension;
            std::error_code ignored;
            if (IsFrameName(name, stem, extension) && extensions.count(extension) != 0 &&
                RunCanNumber(std::string_view(name).substr(stem.size() + 1, 3)) && writtenNames.count(name) == 0)
                consider(name, it->is_regular_file(ignored));
        }
        if (!error) {
            std::sort(older.begin(), older.end());
            return older;
        }
        older.clear();
    }

    // Every name a run could have given a frame of this base, in either numbering.
    std::set<std::string> candidates;
    for (const std::string& extension : extensions)
        for (int number = 0; number <= MaxSteps; ++number) {
            candidates.insert(stem + "_" + ThreeDigits("%03X", number) + extension);
            candidates.insert(stem + "_" + ThreeDigits("%03d", number) + extension);
        }
    for (const std::string& name : candidates) {
        std::error_code ignored;
        if (writtenNames.count(name) == 0)
            consider(name, fs::is_regular_file(folder + name, ignored));
    }
    return older;  // a std::set gives them sorted
}

void RemoveFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        std::error_code error;
        fs::remove(path, error);
        if (error)
            throw Exception(path + ": cannot remove the file: " + error.message());
    }
}
