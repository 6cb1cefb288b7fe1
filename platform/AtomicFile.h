#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How WriteFileAtomically makes the file that takes the target's name.
enum class TemporaryFile {
    // An unnamed file in the folder (O_TMPFILE), named only once it is
    // complete, so that a killed process leaves nothing; a named one where
    // the file system has no unnamed files, and where something stands at
    // the target's name (a replacement is renamed into place, so it needs a
    // name before the end anyway).
    Unnamed,
    // Always a named file (.ponyaran-PID-N.tmp) from the start.
    Named,
};

// Writes `size` bytes at `data` to `path` through a temporary file in the same
// folder that is renamed over the target once complete, so that an existing
// file is replaced without a question but never by a half-written one, even
// when the process dies. Nothing is synced: the file reaches the disk when
// the file system writes it (MakeDurable forces that).
//
// A symbolic link at `path` is replaced, never written through. An existing
// file of this user keeps its permission bits (0777, never set-user-ID,
// set-group-ID or sticky); a file of another user's is replaced by one of the
// default mode. One that may not be written is refused. The
// first write into a folder removes the temporary files that processes of
// this user which no longer run left there.
//
// Throws Exception naming the file and the system's reason (a folder standing
// where the file must go, a folder that cannot be written, included); the
// temporary file is removed on any failure.
void WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t size,
                         TemporaryFile temporary = TemporaryFile::Unnamed);
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Removes the temporary files (.ponyaran-PID-N.tmp) in `folder` that belong
// to this user and to processes that no longer run, and that no process holds
// open for writing. Returns how many it removed; a folder that cannot be read
// gives 0.
int RemoveStaleTemporaryFiles(const std::string& folder);

// Makes the written files `paths` durable: once it returns, they and their
// names survive a power loss. Syncs the file system of each file's folder
// once (a file system reports there whether any of its writes failed).
// Throws Exception naming the folder and the system's reason.
void MakeDurable(const std::vector<std::string>& paths);
