#include "outputs/OlderFrames.h"

#include "platform/Exception.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The extension (with its dot) when `name` is `stem`, "_", three characters
// of 0-9 and A-F, a dot and at least one more character; else empty.
std::string FrameExtension(const std::string& name, const std::string& stem)
{
    const std::size_t digits = stem.size() + 1;
    if (name.size() < digits + 5 || name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '_' ||
        name[digits + 3] != '.')
        return {};
    for (std::size_t i = digits; i < digits + 3; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'A' && name[i] <= 'F')))
            return {};
    const std::string extension = name.substr(digits + 3);
    // Only a plain extension: "face_001.bmp.part" is no frame.
    return extension.find_first_of("./", 1) == std::string::npos ? extension : std::string();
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
        if (const std::string extension = FrameExtension(name, stem); !extension.empty())
            extensions.insert(extension);
    }
    std::vector<std::string> older;
    if (extensions.empty())
        return older;

    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (writtenNames.count(name) != 0 || extensions.count(FrameExtension(name, stem)) == 0)
            continue;
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || fs::equivalent(it->path(), picture, ignored))
            continue;
        older.push_back(folder + name);
    }
    std::sort(older.begin(), older.end());
    return older;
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
