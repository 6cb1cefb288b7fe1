/*
 * Resolves only the folder on disk; if that reports an error, the path is just tidied as text.
 */
#include "platform/PathParts.h"

#include <filesystem>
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
