/*
 * Asks the file system about paths before or after a write, and changes nothing in it. PlaceOf
 * falls back to tidying the text of the path when the folder cannot be resolved. NameTooLong
 * reports at most one problem, a long file name ahead of a long path, and gets each folder's limit
 * through NameMaxOf.
 */
#include "platform/PathParts.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <map>
#include <system_error>

std::string PlaceOf(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::absolute(FolderOf(path), error), error);
    if (error)
        return fs::path(path).lexically_normal().string();
    return (folder / FileNameOf(path)).string();
}

namespace {

// The longest file name the file system of `folder` takes, in bytes; -1
// when it sets no limit.
long NameMaxOf(std::string folder)
{
    for (;;) {
        // pathconf returns -1 both for "no limit" and for an error, and only the error sets errno,
        // so it has to be zero beforehand.
        errno = 0;
        const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
        if (limit >= 0 || errno == 0)
            return limit;
        if (errno != ENOENT && errno != ENOTDIR)
            return NAME_MAX;
        const std::string parent = FolderOf(folder);
        // FolderOf maps "/" and "." to themselves, which ends the climb: "out/a" goes to "out",
        // then ".", and stops there.
        if (parent == folder)
            return NAME_MAX;
        folder = parent;
    }
}

}  // namespace

std::string NameTooLong(const std::vector<std::string>& paths)
{
    std::map<std::string, long> limits;  // by folder: a run's files share one
    const std::string* longestName = nullptr;
    long nameLimit = 0;
    const std::string* longestPath = nullptr;
    for (const std::string& path : paths) {
        // PATH_MAX counts the terminating null, so a path of exactly that many bytes is already
        // too long.
        if (path.size() >= PATH_MAX && (longestPath == nullptr || path.size() > longestPath->size()))
            longestPath = &path;
        const std::string folder = FolderOf(path);
        auto limit = limits.find(folder);
        if (limit == limits.end())
            limit = limits.emplace(folder, NameMaxOf(folder)).first;
        const std::size_t length = FileNameOf(path).size();
        if (limit->second >= 0 && length > static_cast<std::size_t>(limit->second) &&
            (longestName == nullptr || length > FileNameOf(*longestName).size())) {
            longestName = &path;
            nameLimit = limit->second;
        }
    }
    if (longestName != nullptr)
        return *longestName + ": the file name is " + std::to_string(FileNameOf(*longestName).size()) +
               " bytes long, longer than the " + std::to_string(nameLimit) + " bytes a file name may have here";
    if (longestPath != nullptr)
        return *longestPath + ": the path is " + std::to_string(longestPath->size()) + " bytes long, longer than the " +
               std::to_string(PATH_MAX - 1) + " bytes a path may have";
    return {};
}

std::string FolderFault(const std::string& path, const std::error_code& error)
{
    // Tests ever longer prefixes and names the first that exists without being a folder: for
    // "/pics/notes.txt/out" these are "/pics", then "/pics/notes.txt". Starting at 1 skips the
    // empty prefix before a leading slash.
    if (error == std::errc::file_exists || error == std::errc::not_a_directory)
        for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
            const std::string part = path.substr(0, end);
            std::error_code ignored;
            const std::filesystem::file_status status = std::filesystem::status(part, ignored);
            if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
                return part + " is a file, not a folder";
            if (end == std::string::npos)
                break;
        }
    return error.message();
}
