#include "platform/SameFile.h"

#include "platform/PathParts.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

std::optional<FileIdentity> IdentityOf(const std::string& path, Link link)
{
    struct stat st {};
    if ((link == Link::Followed ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool HasOtherNames(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

std::string EntryOf(const std::string& path)
{
    const std::optional<FileIdentity> folder = IdentityOf(FolderOf(path), Link::Followed);
    if (!folder)
        return PlaceOf(path);
    return std::to_string(folder->device) + ":" + std::to_string(folder->inode) + "/" + FileNameOf(path);
}

SameFileAs::SameFileAs(const std::string& path)
{
    entries_.emplace_back(FileNameOf(path), EntryOf(path));
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        const std::string file = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
        if (!error)
            entries_.emplace_back(FileNameOf(file), EntryOf(file));
    }
    if (HasOtherNames(path))
        linked_ = IdentityOf(path, Link::Followed);
}

bool SameFileAs::operator()(const std::string& name) const
{
    // A file that is not there yet (an earlier picture's run may make it) is
    // known by its entry alone; the folder is looked up only for a name that
    // is the file's own.
    for (const auto& [fileName, entry] : entries_)
        if (FileNameOf(name) == fileName && EntryOf(name) == entry)
            return true;
    return linked_ && IdentityOf(name, Link::Itself) == linked_;
}
