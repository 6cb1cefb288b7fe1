#include "outputs/OlderFrames.h"

#include "platform/Exception.h"
#include "runloop/RunLoop.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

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

    // Every name a run could have given a frame of this base, in either numbering.
    std::set<std::string> candidates;
    for (const std::string& extension : extensions)
        for (int number = 0; number <= MaxSteps; ++number) {
            candidates.insert(stem + "_" + ThreeDigits("%03X", number) + extension);
            candidates.insert(stem + "_" + ThreeDigits("%03d", number) + extension);
        }
    std::vector<std::string> older;
    for (const std::string& name : candidates) {
        if (writtenNames.count(name) != 0)
            continue;
        const fs::path path = folder + name;
        std::error_code ignored;
        if (fs::is_regular_file(path, ignored) && !fs::equivalent(path, picture, ignored))
            older.push_back(folder + name);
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
