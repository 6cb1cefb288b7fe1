#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `bytes` to `path` through a temporary file in the same folder that
// is renamed over the target only once it is complete, so an existing file is
// never replaced by a half-written one. Throws Exception with the system's
// reason; the temporary file is removed on any failure.
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);
