#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Whether two paths lead to one file, whatever the paths: one folder reached
// through linked folders, "." and ".." or a bind mount, or one file under two
// names (hard links). Names alone cannot tell; the file system's identity of
// a file, its device and inode, can, where the file exists.

// What every path to one file shares.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// Which file a path stands for when it is a symbolic link.
enum class Link {
    Followed,  // the file it leads to: what reading the path reads
    Itself,    // the link: what writing or removing the path replaces
};

// The identity of the file at `path`; none when nothing is there.
std::optional<FileIdentity> IdentityOf(const std::string& path, Link link);

// True when `path` leads to a regular file with more names than one (hard
// links): only then can a path with another file name than its own, in any
// folder, lead to it.
bool HasOtherNames(const std::string& path);

// A key for the directory entry that `path` names, the same for every path to
// that entry: its folder's identity (every link, "." and ".." and bind mount
// resolved), then its file name. Where the folder does not exist, the
// entry's place (PlaceOf), which starts with '/' and so never meets a key of
// an existing folder.
std::string EntryOf(const std::string& path);

// One file that a call reads, to test the names it may write against: a name
// is it when writing or removing the name would change what reading the file
// gives. That is the file's own entry by any path, the entry a link to it
// leads to, or another name of the file (looked up by identity, and only for
// a file that has other names, so that the test costs no system call for
// most names).
class SameFileAs {
public:
    explicit SameFileAs(const std::string& path);
    bool operator()(const std::string& name) const;

private:
    // The file name and the entry of the path and, for a link, of the file it leads to.
    std::vector<std::pair<std::string, std::string>> entries_;
    std::optional<FileIdentity> linked_;  // the file, when it has other names
};
