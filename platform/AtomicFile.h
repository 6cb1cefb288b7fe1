#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `bytes` to `path` through a temporary file in the same folder that
// is flushed and then renamed over the target, so an existing file is
// replaced without a question but never by a half-written one. Throws
// Exception with the system's reason (a folder standing where the file must
// go included); the temporary file is removed on any failure.
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);
