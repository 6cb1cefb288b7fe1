#pragma once

#include <string>
#include <system_error>
#include <vector>

// The parts of a '/'-separated path that messages and file names need.

// The name after the last '/', or the whole path when it has none.
inline std::string FileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder that holds `path`: "." for a bare name, "/" for one at the root.
inline std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Where `path` puts its file: the folder made absolute with every link, "."
// and ".." resolved, then the file's own name. Two paths that name one
// directory entry give the same place ("face.bmp", "./face.bmp",
// "/pics/../pics/face.bmp"); a link itself is its own place, since writing
// a file replaces a link there instead of writing through it.
std::string PlaceOf(const std::string& path);

// Empty when the system can take every one of `paths` as a file's path: its
// file name no longer than its folder's file system allows (pathconf's
// NAME_MAX, 255 bytes on most; a folder that does not exist yet asks the
// nearest one that does) and the whole path shorter than PATH_MAX. Else
// the reason, naming the longest of the names that do not fit and the
// limit: "PATH: the file name is 257 bytes long, longer than the 255 bytes
// a file name may have here".
std::string NameTooLong(const std::vector<std::string>& paths);

// Why the folder `path` cannot be made, from the system's `error`: a part of
// its path that is a file and no folder is named ("notes.txt is a file").
std::string FolderFault(const std::string& path, const std::error_code& error);
